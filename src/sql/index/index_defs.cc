#include "sql/index/index_defs.h"

#include <algorithm>

#include <fmt/format.h>

#include "sql/ast/row_expr_json.h"
#include "sql/ast/walk.h"
#include "sql/catalog/catalog_keys.h"
#include "sql/catalog/catalog_store.h"
#include "sql/types/sql_value_json.h"

namespace quorvyn::sql {
namespace index_defs_detail {

constexpr std::string_view kNamespace = "sql_indexes";

using PredicateList = base::JsonVectorReader<SqlIndexPredicateReader>;

const base::RecordSpec<SqlIndexSchema>& spec() {
  static const auto s =
      base::RecordSpec<SqlIndexSchema>("SqlIndexSchema")
          .required("database", &SqlIndexSchema::database)
          .required("table", &SqlIndexSchema::table)
          .required("index_name", &SqlIndexSchema::index_name)
          .required("columns", &SqlIndexSchema::columns)
          .required("unique", &SqlIndexSchema::unique)
          .optional("predicate", &SqlIndexSchema::predicate, PredicateList{})
          .optional("predicate_any", &SqlIndexSchema::predicate_any, base::JsonVectorReader<PredicateList>{})
          .optional("deferrable", &SqlIndexSchema::deferrable)
          .optional("initially_deferred", &SqlIndexSchema::initially_deferred)
          .optional("expr", &SqlIndexSchema::expr);
  return s;
}

}  // namespace index_defs_detail

storage::StorageKey sql_index_def_key(std::string_view database, std::string_view index_name) {
  return sql_system_record_key(database, index_defs_detail::kNamespace, index_name);
}

std::string sql_index_def_to_json(const SqlIndexSchema& index) {
  std::string out;
  out.reserve(128);
  out += "{\"database\":";
  sql_json_write_string(index.database, out);
  out += ",\"table\":";
  sql_json_write_string(index.table, out);
  out += ",\"index_name\":";
  sql_json_write_string(index.index_name, out);
  out += ",\"columns\":[";
  for (std::size_t i = 0; i < index.columns.size(); ++i) {
    if (i > 0) out += ',';
    sql_json_write_string(index.columns[i], out);
  }
  out += "],\"unique\":";
  out += index.unique ? "true" : "false";
  if (!index.predicate.empty()) {
    out += ",\"predicate\":";
    sql_index_predicates_write_json(index.predicate, out);
  }
  if (!index.predicate_any.empty()) {
    out += ",\"predicate_any\":[";
    for (std::size_t i = 0; i < index.predicate_any.size(); ++i) {
      if (i > 0) out += ',';
      sql_index_predicates_write_json(index.predicate_any[i], out);
    }
    out += ']';
  }
  if (index.deferrable) out += ",\"deferrable\":true";
  if (index.initially_deferred) out += ",\"initially_deferred\":true";
  if (index.expr) {
    out += ",\"expr\":";
    sql_row_expr_serialize(*index.expr, out);
  }
  out += '}';
  return out;
}

base::Result<SqlIndexSchema> sql_index_def_deserialize(std::string_view bytes) {
  return base::read_json_text(bytes, index_defs_detail::spec(), base::JsonInput::Bytes);
}

base::Result<WriteIntent> sql_index_schema_write_json(const SqlIndexSchema& index) {
  std::string text = sql_index_def_to_json(index);
  if (auto st = sql_catalog_record_depth_check(text, fmt::format("index `{}`", index.index_name)); !st) {
    return base::fail(std::move(st.error()));
  }
  return sql_catalog_put(sql_index_def_key(index.database, index.index_name), std::move(text));
}

base::Status sql_index_def_put_intent(storage::Storage& s, const SqlIndexSchema& index) {
  auto intent = sql_index_schema_write_json(index);
  if (!intent) return base::fail(intent.error());
  auto& put = std::get<WriteIntent::Put>(intent->op);
  return s.put(std::move(put.key), std::move(put.value));
}

base::Result<std::optional<SqlIndexSchema>> sql_index_def_get(storage::Storage& s, std::string_view database,
                                                              std::string_view index_name) {
  auto got = s.get(sql_index_def_key(database, index_name));
  if (!got) return base::fail(got.error());
  if (!*got) return std::optional<SqlIndexSchema>{};
  auto rec = sql_index_def_deserialize((*got)->payload);
  if (!rec) return base::fail(rec.error());
  return std::optional<SqlIndexSchema>{std::move(*rec)};
}

base::Result<std::vector<SqlIndexSchema>> sql_indexes_all(storage::Storage& s, std::string_view database) {
  auto items = s.scan_prefix(sql_catalog_namespace_prefix(database, index_defs_detail::kNamespace));
  if (!items) return base::fail(items.error());
  std::vector<SqlIndexSchema> out;
  out.reserve(items->size());
  for (const auto& [key, value] : *items) {
    auto rec = sql_index_def_deserialize(value.payload);
    if (!rec) return base::fail(rec.error());
    out.push_back(std::move(*rec));
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const SqlIndexSchema& a, const SqlIndexSchema& b) { return a.index_name < b.index_name; });
  return out;
}

base::Result<std::vector<SqlIndexSchema>> sql_indexes_of_table(storage::Storage& s, std::string_view database,
                                                               std::string_view table) {
  auto all = sql_indexes_all(s, database);
  if (!all) return all;
  std::vector<SqlIndexSchema> out;
  for (auto& rec : *all) {
    if (rec.table == table) out.push_back(std::move(rec));
  }
  return out;
}

bool sql_index_has_column(const SqlIndexSchema& index, std::string_view column) {
  if (std::find(index.columns.begin(), index.columns.end(), column) != index.columns.end()) return true;
  if (index.expr) {
    std::vector<std::string_view> names;
    sql_expr_collect_columns(*index.expr, names);
    if (std::find(names.begin(), names.end(), column) != names.end()) return true;
  }
  auto in_list = [&](const std::vector<SqlIndexPredicate>& preds) {
    return std::any_of(preds.begin(), preds.end(), [&](const SqlIndexPredicate& p) { return p.column == column; });
  };
  if (in_list(index.predicate)) return true;
  return std::any_of(index.predicate_any.begin(), index.predicate_any.end(), in_list);
}

}  // namespace quorvyn::sql
