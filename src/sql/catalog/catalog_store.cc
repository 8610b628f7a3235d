#include "sql/catalog/catalog_store.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <fmt/format.h>

#include "base/unicode_text.h"
#include "sql/ast/row_expr_json.h"
#include "sql/catalog/temp_tables.h"
#include "sql/index/index_defs.h"

namespace quorvyn::sql {
namespace catalog_store_detail {

// Decoded table records by their stored bytes. A point statement reads its
// table's definition on every run; copying a decoded schema is far cheaper
// than decoding its JSON again. Keyed by the bytes themselves, the cache can
// only answer with what those bytes mean, whatever transaction read them.
class DecodedTables {
 public:
  static constexpr std::size_t kCapacity = 512;

  std::shared_ptr<const TableSchema> find(const std::string& bytes) {
    std::lock_guard guard(mu_);
    auto it = map_.find(bytes);
    return it == map_.end() ? nullptr : it->second;
  }
  void insert(const std::string& bytes, std::shared_ptr<const TableSchema> schema) {
    std::lock_guard guard(mu_);
    if (map_.size() >= kCapacity) map_.clear();
    map_.emplace(bytes, std::move(schema));
  }

 private:
  std::mutex mu_;
  std::unordered_map<std::string, std::shared_ptr<const TableSchema>> map_;
};

DecodedTables& decoded_tables() {
  static DecodedTables cache;
  return cache;
}

base::Result<TableSchema> decode_table(const std::string& payload) {
  auto& cache = decoded_tables();
  if (auto hit = cache.find(payload)) return *hit;
  auto t = sql_table_schema_deserialize(payload);
  if (!t) return t;
  cache.insert(payload, std::make_shared<const TableSchema>(*t));
  return t;
}

template <typename T, typename Decode>
base::Result<std::optional<T>> read_one(storage::Storage& s, const storage::StorageKey& key, Decode decode) {
  auto got = s.get(key);
  if (!got) return base::fail(std::move(got.error()));
  if (!*got) return std::optional<T>{};
  auto rec = decode((*got)->payload);
  if (!rec) return base::fail(std::move(rec.error()));
  return std::optional<T>{std::move(*rec)};
}

template <typename T, typename Decode>
base::Result<std::vector<T>> read_all(storage::Storage& s, std::string_view database, std::string_view ns,
                                      Decode decode) {
  auto items = s.scan_prefix(sql_catalog_namespace_prefix(database, ns));
  if (!items) return base::fail(std::move(items.error()));
  std::vector<T> out;
  out.reserve(items->size());
  for (const auto& [key, value] : *items) {
    auto rec = decode(value.payload);
    if (!rec) return base::fail(std::move(rec.error()));
    out.push_back(std::move(*rec));
  }
  return out;
}

std::string_view type_debug_name(SqlType t) {
  static constexpr std::string_view kNames[] = {"SmallInt", "Int",  "BigInt", "Double",    "Decimal",
                                                "Uuid",     "Date", "Time",   "Timestamp", "TimestampTz",
                                                "Json",     "Blob", "Text",   "Bool"};
  return kNames[static_cast<std::size_t>(t)];
}

bool fills_equal(const SqlValue& a, const SqlValue& b) {
  if (a.kind() != b.kind()) return false;
  if (a.kind() == SqlValueKind::Double) return a.as_double() == b.as_double();
  return a == b;
}

std::string render_columns(const std::vector<ColumnSchema>& columns) {
  std::string out;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i) out += ", ";
    out += sql_catalog_column_render(columns[i]);
  }
  return out;
}

// Why the new column list would change what a stored row means, if it would.
std::optional<std::string> rewrite_reason(const TableSchema& current, const TableSchema& next,
                                          std::optional<std::size_t> rename_position) {
  const std::size_t n = current.columns.size();
  const std::size_t m = next.columns.size();
  if (m < n) {
    return fmt::format("the new sequence has {} columns where {} are persisted, so it drops at least one", m, n);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const auto& a = current.columns[i];
    const auto& b = next.columns[i];
    const bool same_name = (rename_position && *rename_position == i) || a.name == b.name;
    if (!same_name || a.sql_type != b.sql_type ||
        !fills_equal(sql_table_fill_value(current, i), sql_table_fill_value(next, i))) {
      return fmt::format("position {} holds `{}` but the new sequence puts `{}` there", i, sql_catalog_column_render(a),
                         sql_catalog_column_render(b));
    }
  }
  return std::nullopt;
}

bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = 1;
    if (base::utf8_decode_at(s, i, len) == base::kMalformedCodePoint) return false;
    i += len;
  }
  return true;
}

std::string lossy_utf8(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t len = 1;
    if (base::utf8_decode_at(s, i, len) == base::kMalformedCodePoint) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(s.substr(i, len));
    }
    i += len;
  }
  return out;
}

}  // namespace catalog_store_detail

base::Result<std::optional<TableSchema>> sql_catalog_table(storage::Storage& s, std::string_view database,
                                                           std::string_view table) {
  if (auto temp = sql_temp_table_lookup(database, table)) return std::optional<TableSchema>(std::move(temp->schema));
  return catalog_store_detail::read_one<TableSchema>(s, sql_catalog_table_key(database, table),
                                                     catalog_store_detail::decode_table);
}

std::optional<TableSchema> sql_table_schema_list_next(storage::KeyValueList::const_iterator& it,
                                                      storage::KeyValueList::const_iterator end,
                                                      std::optional<base::EngineError>& failure) {
  if (it == end) return std::nullopt;
  auto t = catalog_store_detail::decode_table(it->second.payload);
  ++it;
  if (!t) {
    failure = std::move(t.error());
    return std::nullopt;
  }
  return std::move(*t);
}

base::Result<std::vector<TableSchema>> sql_catalog_tables(storage::Storage& s, std::string_view database) {
  auto items = s.scan_prefix(sql_catalog_namespace_prefix(database, kSqlCatalogNamespace));
  if (!items) return base::fail(std::move(items.error()));
  std::vector<TableSchema> out;
  out.reserve(items->size());
  std::optional<base::EngineError> failure;
  auto it = std::as_const(*items).begin();
  while (auto t = sql_table_schema_list_next(it, items->cend(), failure)) out.push_back(std::move(*t));
  if (failure) return base::fail(std::move(*failure));
  std::stable_sort(out.begin(), out.end(),
                   [](const TableSchema& a, const TableSchema& b) { return a.table < b.table; });
  return out;
}

base::Result<std::optional<ViewSchema>> sql_catalog_view(storage::Storage& s, std::string_view database,
                                                         std::string_view view) {
  if (auto temp = sql_temp_view_lookup(database, view)) return std::optional<ViewSchema>(std::move(*temp));
  return catalog_store_detail::read_one<ViewSchema>(s, sql_view_key(database, view),
                                                    [](const std::string& p) { return sql_view_deserialize(p); });
}

base::Result<std::vector<ViewSchema>> sql_catalog_views(storage::Storage& s, std::string_view database) {
  auto views = catalog_store_detail::read_all<ViewSchema>(s, database, kSqlViewNamespace,
                                                          [](const std::string& p) { return sql_view_deserialize(p); });
  if (!views) return views;
  std::stable_sort(views->begin(), views->end(),
                   [](const ViewSchema& a, const ViewSchema& b) { return a.view < b.view; });
  return views;
}

base::Result<std::optional<SqlObject>> sql_catalog_object(storage::Storage& s, std::string_view database,
                                                          std::string_view kind, std::string_view name) {
  return catalog_store_detail::read_one<SqlObject>(s, sql_object_key(database, kind, name),
                                                   [](const std::string& p) { return sql_object_deserialize(p); });
}

base::Result<std::vector<SqlObject>> sql_catalog_objects(storage::Storage& s, std::string_view database) {
  return catalog_store_detail::read_all<SqlObject>(s, database, kSqlObjectNamespace,
                                                   [](const std::string& p) { return sql_object_deserialize(p); });
}

base::Result<std::string> sql_placement_get(storage::Storage& s, std::string_view database, std::string_view table) {
  auto got = s.get(sql_placement_key(database, table));
  if (!got) return base::fail(std::move(got.error()));
  if (!*got) return std::string(table);
  // A placement that does not read as text must not silently route the
  // table's rows to its own name: that would scatter them from where they are.
  if (!catalog_store_detail::valid_utf8((*got)->payload)) {
    return base::fail(base::EngineError::serde(
        fmt::format("the placement record of table `{}` in database `{}` is not UTF-8 text", table, database)));
  }
  return std::string((*got)->payload);
}

base::Result<std::vector<std::string>> sql_databases_list(storage::Storage& s) {
  auto items = s.scan_prefix(sql_catalog_namespace_prefix(kSqlSystemDatabase, kSqlDatabasesNamespace));
  if (!items) return base::fail(std::move(items.error()));
  std::vector<std::string> out;
  out.reserve(items->size());
  for (const auto& [key, value] : *items) out.push_back(catalog_store_detail::lossy_utf8(key.key));
  std::sort(out.begin(), out.end());
  return out;
}

std::string sql_catalog_column_render(const ColumnSchema& c) {
  return fmt::format("{}: {}{}{}", c.name, catalog_store_detail::type_debug_name(c.sql_type),
                     c.nullable ? "" : " NOT NULL",
                     c.default_value ? fmt::format(" DEFAULT {}", sql_value_display(*c.default_value)) : "");
}

base::Status sql_catalog_record_depth_check(std::string_view text, std::string_view what) {
  const int depth = sql_json_text_depth(text);
  if (depth <= kSqlCatalogRecordDepth) return {};
  return base::fail(base::EngineError::invalid_request(
      fmt::format("{} holds an expression nested too deeply to store: its catalog record would nest {} levels, and "
                  "at most {} can be read back. Write the expression with fewer nested operations",
                  what, depth, kSqlCatalogRecordDepth)));
}

base::Result<WriteIntent> sql_table_schema_to_json(const TableSchema& schema) {
  std::string text = sql_table_schema_serialize(schema);
  if (auto st = sql_catalog_record_depth_check(text, fmt::format("table `{}`", schema.table)); !st) {
    return base::fail(std::move(st.error()));
  }
  return sql_catalog_put(sql_catalog_table_key(schema.database, schema.table), std::move(text));
}

base::Result<WriteIntent> sql_catalog_table_intent(storage::Storage& s, const TableSchema& schema,
                                                   std::optional<std::size_t> rename_position) {
  auto current = sql_catalog_table(s, schema.database, schema.table);
  if (!current) return base::fail(std::move(current.error()));
  if (*current) {
    const TableSchema& cur = **current;
    if (auto reason = catalog_store_detail::rewrite_reason(cur, schema, rename_position)) {
      return base::fail(base::EngineError::invalid_request(fmt::format(
          "catalog: refusing to rewrite the columns of `{}`.`{}`: {}. A stored row is decoded by column position and "
          "a schema write does not rewrite rows, so only appending columns keeps every row already on disk meaning "
          "what it meant. persisted = [{}]; offered = [{}] (ADR-0036)",
          cur.database, cur.table, *reason, catalog_store_detail::render_columns(cur.columns),
          catalog_store_detail::render_columns(schema.columns))));
    }
  }
  return sql_table_schema_to_json(schema);
}

base::Status sql_catalog_put_table_intent(storage::Storage& s, const TableSchema& schema) {
  auto intent = sql_catalog_table_intent(s, schema, std::nullopt);
  if (!intent) return base::fail(std::move(intent.error()));
  auto& put = std::get<WriteIntent::Put>(intent->op);
  return s.put(std::move(put.key), std::move(put.value));
}

base::Result<std::vector<WriteIntent>> sql_placement_rename_intent(storage::Storage& s, std::string_view database,
                                                                   std::string_view old_table,
                                                                   std::string_view new_table) {
  auto placement = sql_placement_get(s, database, old_table);
  if (!placement) return base::fail(std::move(placement.error()));
  std::vector<WriteIntent> out;
  out.push_back(WriteIntent::remove(sql_placement_key(database, old_table)));
  if (*placement != new_table) {
    out.push_back(sql_catalog_put(sql_placement_key(database, new_table), std::move(*placement)));
  } else {
    out.push_back(WriteIntent::remove(sql_placement_key(database, new_table)));
  }
  return out;
}

base::Result<bool> sql_view_delete(storage::Storage& s, std::string_view database, std::string_view view) {
  const auto key = sql_view_key(database, view);
  auto got = s.get(key);
  if (!got) return base::fail(std::move(got.error()));
  const bool existed = got->has_value();
  if (auto st = s.delete_key(key); !st) return base::fail(std::move(st.error()));
  return existed;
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
