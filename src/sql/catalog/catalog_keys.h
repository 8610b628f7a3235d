// Where the SQL catalog keeps its records: every record is a SystemRecord
// entry of the SQL database it describes, grouped by namespace (the database
// list lives in database `_system`). Values are written with version 1 and no
// expiry. Key builders are pure and never fail.
#pragma once

#include <string_view>

#include "sql/storage/row_store.h"
#include "storage/key.h"

namespace quorvyn::sql {

inline constexpr std::string_view kSqlCatalogNamespace = "sql_catalog";
inline constexpr std::string_view kSqlViewNamespace = "sql_view_catalog";
inline constexpr std::string_view kSqlObjectNamespace = "sql_object_catalog";
inline constexpr std::string_view kSqlPlacementNamespace = "sql_placement";
inline constexpr std::string_view kSqlStatsNamespace = "sql_stats";
inline constexpr std::string_view kSqlIndexStatsNamespace = "sql_index_stats";
inline constexpr std::string_view kSqlDatabasesNamespace = "sql_databases";
inline constexpr std::string_view kSqlSystemDatabase = "_system";

// SystemRecord / database / namespace / key.
storage::StorageKey sql_system_record_key(std::string_view database, std::string_view ns, std::string_view key);

storage::StorageKey sql_catalog_table_key(std::string_view database, std::string_view table);
storage::StorageKey sql_view_key(std::string_view database, std::string_view view);
// Key "{kind}:{name}".
storage::StorageKey sql_object_key(std::string_view database, std::string_view kind, std::string_view name);
storage::StorageKey sql_placement_key(std::string_view database, std::string_view table);
// `_system` / `sql_databases` / name: a put of an empty payload with `create`,
// else a delete.
WriteIntent sql_database_entry_key(std::string_view database, bool create);

// The prefix that lists one namespace of a database.
std::string sql_catalog_namespace_prefix(std::string_view database, std::string_view ns);

// A put of `payload` (version 1, no expiry).
WriteIntent sql_catalog_put(storage::StorageKey key, std::string payload);

}  // namespace quorvyn::sql
