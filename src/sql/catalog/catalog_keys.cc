#include "sql/catalog/catalog_keys.h"

#include <fmt/format.h>

namespace quorvyn::sql {

storage::StorageKey sql_system_record_key(std::string_view database, std::string_view ns, std::string_view key) {
  storage::StorageKey k;
  k.database = std::string(database);
  k.model = storage::DataModel::SystemRecord;
  k.ns = std::string(ns);
  k.key = std::string(key);
  return k;
}

storage::StorageKey sql_catalog_table_key(std::string_view database, std::string_view table) {
  return sql_system_record_key(database, kSqlCatalogNamespace, table);
}

storage::StorageKey sql_view_key(std::string_view database, std::string_view view) {
  return sql_system_record_key(database, kSqlViewNamespace, view);
}

storage::StorageKey sql_object_key(std::string_view database, std::string_view kind, std::string_view name) {
  return sql_system_record_key(database, kSqlObjectNamespace, fmt::format("{}:{}", kind, name));
}

storage::StorageKey sql_placement_key(std::string_view database, std::string_view table) {
  return sql_system_record_key(database, kSqlPlacementNamespace, table);
}

WriteIntent sql_database_entry_key(std::string_view database, bool create) {
  auto key = sql_system_record_key(kSqlSystemDatabase, kSqlDatabasesNamespace, database);
  if (!create) return WriteIntent::remove(std::move(key));
  return sql_catalog_put(std::move(key), std::string());
}

std::string sql_catalog_namespace_prefix(std::string_view database, std::string_view ns) {
  return storage::storage_encode_namespace_prefix(storage::DataModel::SystemRecord, database, ns);
}

WriteIntent sql_catalog_put(storage::StorageKey key, std::string payload) {
  storage::StorageValue value;
  value.payload = std::move(payload);
  value.version = 1;
  return WriteIntent::put(std::move(key), std::move(value));
}

}  // namespace quorvyn::sql
