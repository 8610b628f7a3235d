#include "sql/catalog/catalog_store.h"

#include <fmt/format.h>

#include <charconv>

#include <nlohmann/json.hpp>

#include "base/json/json_text.h"
#include "sql/index/index_defs.h"
#include "sql/types/sql_value_json.h"

namespace quorvyn::sql {
namespace catalog_store_detail {

base::EngineError bad_record(std::string_view what) {
  return base::EngineError::serde(fmt::format("table record: {}", what));
}

base::Result<SqlValue> read_value(const nlohmann::json& j) { return sql_value_deserialize_str(j.dump()); }

base::Result<ColumnSchema> read_column(const nlohmann::json& j) {
  if (!j.is_object()) return base::fail(bad_record("a column is not an object"));
  ColumnSchema c;
  auto name = j.find("name");
  auto type = j.find("sql_type");
  if (name == j.end() || !name->is_string()) return base::fail(bad_record("missing field `name`"));
  if (type == j.end() || !type->is_string()) return base::fail(bad_record("missing field `sql_type`"));
  c.name = name->get<std::string>();
  auto t = sql_type_from_name(type->get<std::string>());
  if (!t) return base::fail(bad_record(fmt::format("unknown variant `{}`", type->get<std::string>())));
  c.sql_type = *t;
  if (auto d = j.find("default"); d != j.end() && !d->is_null()) {
    auto v = read_value(*d);
    if (!v) return base::fail(v.error());
    c.default_value = std::move(*v);
  }
  return c;
}

base::Status read_absent_fills(const nlohmann::json& j, TableSchema& t) {
  // Written as an object keyed by position text, or as [position, value] pairs.
  auto add = [&](std::uint64_t pos, const nlohmann::json& value) -> base::Status {
    auto v = read_value(value);
    if (!v) return base::fail(v.error());
    t.absent_fills[static_cast<std::size_t>(pos)] = std::move(*v);
    return {};
  };
  if (j.is_null()) return {};
  if (j.is_object()) {
    for (const auto& [k, v] : j.items()) {
      std::uint64_t pos = 0;
      auto [ptr, ec] = std::from_chars(k.data(), k.data() + k.size(), pos);
      if (ec != std::errc{} || ptr != k.data() + k.size()) return base::fail(bad_record("bad absent_fills position"));
      if (auto st = add(pos, v); !st) return st;
    }
    return {};
  }
  if (j.is_array()) {
    for (const auto& pair : j) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_unsigned()) {
        return base::fail(bad_record("bad absent_fills entry"));
      }
      if (auto st = add(pair[0].get<std::uint64_t>(), pair[1]); !st) return st;
    }
    return {};
  }
  return base::fail(bad_record("bad absent_fills"));
}

}  // namespace catalog_store_detail

storage::StorageKey sql_catalog_table_key(std::string_view database, std::string_view table) {
  storage::StorageKey k;
  k.database = std::string(database);
  k.model = storage::DataModel::SystemRecord;
  k.ns = std::string(kSqlCatalogNamespace);
  k.key = std::string(table);
  return k;
}

base::Result<TableSchema> sql_table_schema_deserialize(std::string_view json) {
  namespace d = catalog_store_detail;
  auto parsed = base::parse_json_strict(json);
  if (!parsed) return base::fail(base::EngineError::serde(parsed.error().message()));
  const nlohmann::json& j = *parsed;
  if (!j.is_object()) return base::fail(d::bad_record("expected an object"));
  TableSchema t;
  auto table = j.find("table");
  if (table == j.end() || !table->is_string()) return base::fail(d::bad_record("missing field `table`"));
  t.table = table->get<std::string>();
  if (auto cols = j.find("columns"); cols != j.end()) {
    if (!cols->is_array()) return base::fail(d::bad_record("`columns` is not a list"));
    for (const auto& c : *cols) {
      auto col = d::read_column(c);
      if (!col) return base::fail(col.error());
      t.columns.push_back(std::move(*col));
    }
  }
  if (auto pk = j.find("primary_key"); pk != j.end() && !pk->is_null()) {
    if (!pk->is_string()) return base::fail(d::bad_record("`primary_key` is not text"));
    t.primary_key = pk->get<std::string>();
  }
  if (auto fills = j.find("absent_fills"); fills != j.end()) {
    if (auto st = d::read_absent_fills(*fills, t); !st) return base::fail(st.error());
  }
  return t;
}

base::Result<std::vector<TableSchema>> sql_catalog_tables(storage::Storage& s, std::string_view database) {
  const auto prefix =
      storage::storage_encode_namespace_prefix(storage::DataModel::SystemRecord, database, kSqlCatalogNamespace);
  auto items = s.scan_prefix(prefix);
  if (!items) return base::fail(items.error());
  // Keys are "prefix + table name", so key order is table-name byte order.
  std::vector<TableSchema> out;
  out.reserve(items->size());
  for (const auto& [key, value] : *items) {
    auto t = sql_table_schema_deserialize(value.payload);
    if (!t) return base::fail(t.error());
    out.push_back(std::move(*t));
  }
  return out;
}

KeyCodecMigrationCatalog sql_key_codec_migration_catalog(storage::Storage& s, std::string database) {
  KeyCodecMigrationCatalog c;
  c.tables = [&s, database]() -> base::Result<std::vector<std::string>> {
    auto tables = sql_catalog_tables(s, database);
    if (!tables) return base::fail(tables.error());
    std::vector<std::string> names;
    names.reserve(tables->size());
    for (auto& t : *tables) names.push_back(std::move(t.table));
    return names;
  };
  c.index_names = [&s, database](const std::string& table) -> base::Result<std::vector<std::string>> {
    auto idx = sql_indexes_of_table(s, database, table);
    if (!idx) return base::fail(idx.error());
    std::vector<std::string> names;
    names.reserve(idx->size());
    for (auto& i : *idx) names.push_back(std::move(i.index_name));
    return names;
  };
  return c;
}

}  // namespace quorvyn::sql
