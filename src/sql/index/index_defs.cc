#include "sql/index/index_defs.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/json/json_text.h"
#include "sql/ast/row_expr_json.h"
#include "sql/ast/walk.h"
#include "sql/parser/sql_value_json_form.h"

namespace quorvyn::sql {
namespace index_defs_detail {

constexpr std::string_view kNamespace = "sql_indexes";

void write_str(std::string_view s, std::string& out) {
  out += nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

base::EngineError wrong_type(const nlohmann::json& j, std::string_view expected) {
  return base::EngineError::serde(fmt::format("invalid type: {}, expected {}", json_value_unexpected(j), expected));
}

base::Status read_string(const nlohmann::json& j, std::string& out) {
  if (!j.is_string()) return base::fail(wrong_type(j, "a string"));
  out = j.get<std::string>();
  return {};
}

base::Status read_bool(const nlohmann::json& j, bool& out) {
  if (!j.is_boolean()) return base::fail(wrong_type(j, "a boolean"));
  out = j.get<bool>();
  return {};
}

base::Status read_member(const std::string& key, const nlohmann::json& j, SqlIndexSchema& out) {
  if (key == "database") return read_string(j, out.database);
  if (key == "table") return read_string(j, out.table);
  if (key == "index_name") return read_string(j, out.index_name);
  if (key == "unique") return read_bool(j, out.unique);
  if (key == "deferrable") return read_bool(j, out.deferrable);
  if (key == "initially_deferred") return read_bool(j, out.initially_deferred);
  if (key == "columns") {
    if (!j.is_array()) return base::fail(wrong_type(j, "a sequence"));
    out.columns.clear();
    for (const auto& c : j) {
      if (!c.is_string()) return base::fail(wrong_type(c, "a string"));
      out.columns.push_back(c.get<std::string>());
    }
    return {};
  }
  if (key == "predicate") {
    auto p = sql_index_predicates_from_json(j);
    if (!p) return base::fail(p.error());
    out.predicate = std::move(*p);
    return {};
  }
  if (key == "predicate_any") {
    if (!j.is_array()) return base::fail(wrong_type(j, "a sequence"));
    out.predicate_any.clear();
    for (const auto& list : j) {
      auto p = sql_index_predicates_from_json(list);
      if (!p) return base::fail(p.error());
      out.predicate_any.push_back(std::move(*p));
    }
    return {};
  }
  if (key == "expr") {
    if (j.is_null()) {
      out.expr.reset();
      return {};
    }
    auto e = sql_row_expr_deserialize(j);
    if (!e) return base::fail(e.error());
    out.expr = std::move(*e);
    return {};
  }
  return {};  // members of later versions are ignored
}

}  // namespace index_defs_detail

storage::StorageKey sql_index_def_key(std::string_view database, std::string_view index_name) {
  storage::StorageKey k;
  k.database = std::string(database);
  k.model = storage::DataModel::SystemRecord;
  k.ns = std::string(index_defs_detail::kNamespace);
  k.key = std::string(index_name);
  return k;
}

std::string sql_index_def_to_json(const SqlIndexSchema& index) {
  using index_defs_detail::write_str;
  std::string out = "{\"database\":";
  write_str(index.database, out);
  out += ",\"table\":";
  write_str(index.table, out);
  out += ",\"index_name\":";
  write_str(index.index_name, out);
  out += ",\"columns\":[";
  for (std::size_t i = 0; i < index.columns.size(); ++i) {
    if (i > 0) out += ',';
    write_str(index.columns[i], out);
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

base::Result<SqlIndexSchema> sql_index_def_from_json(std::string_view bytes) {
  base::JsonText reader(bytes, base::JsonInput::Bytes);
  if (reader.peek() != '{') return base::fail(reader.invalid_type("struct SqlIndexSchema"));
  if (auto st = reader.enter(); !st) return base::fail(st.error());
  reader.bump();
  SqlIndexSchema out;
  std::vector<std::string> seen;
  bool first = true;
  for (;;) {
    auto key = reader.next_key(first);
    if (!key) return base::fail(key.error());
    if (!*key) break;
    if (std::find(seen.begin(), seen.end(), **key) != seen.end()) {
      return base::fail(reader.error(fmt::format("duplicate field `{}`", **key)));
    }
    seen.push_back(**key);
    if (auto st = reader.parse_colon(); !st) return base::fail(st.error());
    auto value = reader.parse_value();
    if (!value) return base::fail(value.error());
    if (auto st = index_defs_detail::read_member(**key, *value, out); !st) return base::fail(reader.locate(st.error()));
  }
  if (auto st = reader.end_object(); !st) return base::fail(st.error());
  reader.leave();
  for (std::string_view required : {"database", "table", "index_name", "columns", "unique"}) {
    if (std::find(seen.begin(), seen.end(), required) == seen.end()) {
      return base::fail(reader.error(fmt::format("missing field `{}`", required)));
    }
  }
  if (auto st = reader.finish(); !st) return base::fail(st.error());
  return out;
}

base::Result<WriteIntent> put_meta_intent(const SqlIndexSchema& index) {
  storage::StorageValue value;
  value.payload = sql_index_def_to_json(index);
  value.version = 1;
  return WriteIntent::put(sql_index_def_key(index.database, index.index_name), std::move(value));
}

base::Status sql_index_def_put_intent(storage::Storage& s, const SqlIndexSchema& index) {
  auto intent = put_meta_intent(index);
  if (!intent) return base::fail(intent.error());
  auto& put = std::get<WriteIntent::Put>(intent->op);
  return s.put(std::move(put.key), std::move(put.value));
}

base::Result<std::optional<SqlIndexSchema>> sql_index_def_get(storage::Storage& s, std::string_view database,
                                                              std::string_view index_name) {
  auto got = s.get(sql_index_def_key(database, index_name));
  if (!got) return base::fail(got.error());
  if (!*got) return std::optional<SqlIndexSchema>{};
  auto rec = sql_index_def_from_json((*got)->payload);
  if (!rec) return base::fail(rec.error());
  return std::optional<SqlIndexSchema>{std::move(*rec)};
}

base::Result<std::vector<SqlIndexSchema>> sql_indexes_all(storage::Storage& s, std::string_view database) {
  const auto prefix = storage::storage_encode_namespace_prefix(storage::DataModel::SystemRecord, database,
                                                               index_defs_detail::kNamespace);
  auto items = s.scan_prefix(prefix);
  if (!items) return base::fail(items.error());
  std::vector<SqlIndexSchema> out;
  out.reserve(items->size());
  for (const auto& [key, value] : *items) {
    auto rec = sql_index_def_from_json(value.payload);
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
