#include "sql/types/sql_value_json.h"

#include <fmt/format.h>

#include "sql/parser/sql_value_json_form.h"

namespace quorvyn::sql {
namespace sql_value_json_detail {

base::Result<SqlValue> read_value_text(std::string_view text, base::JsonInput input) {
  base::JsonParseOptions opts;
  opts.input = input;
  auto j = base::parse_json_strict(text, opts);
  if (!j) return base::fail(j.error());
  return sql_value_json_form_read(*j);
}

std::string type_names_expected() {
  std::string s = "one of ";
  for (int i = 0; i < kSqlTypeCount; ++i) {
    if (i > 0) s += ", ";
    s += fmt::format("`{}`", sql_type_name(static_cast<SqlType>(i)));
  }
  return s;
}

base::Result<SqlType> type_of_name(const base::JsonText& reader, const std::string& name) {
  auto t = sql_type_from_name(name);
  if (!t) {
    return base::fail(reader.error(fmt::format("unknown variant `{}`, expected {}", name, type_names_expected())));
  }
  return *t;
}

std::optional<CompareOp> compare_op_of_name(std::string_view name) {
  for (int i = 0; i < kCompareOpCount; ++i) {
    if (compare_op_name(static_cast<CompareOp>(i)) == name) return static_cast<CompareOp>(i);
  }
  return std::nullopt;
}

}  // namespace sql_value_json_detail

void sql_value_serialize_json(const SqlValue& v, std::string& out) { sql_value_json_form_write(v, out); }

void sql_values_write_json_array(std::span<const SqlValue> values, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    sql_value_json_form_write(values[i], out);
  }
  out += ']';
}

base::Status sql_value_serialize_spill(std::span<const SqlValue> values, platform::BufferedFileWriter& out) {
  std::string row;
  sql_values_write_json_array(values, row);
  return out.write(row);
}

void sql_index_predicates_write_json(std::span<const SqlIndexPredicate> preds, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < preds.size(); ++i) {
    if (i > 0) out += ',';
    out += '[';
    out += nlohmann::json(preds[i].column).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += ",\"";
    out += compare_op_name(preds[i].op);
    out += "\",";
    sql_value_json_form_write(preds[i].value, out);
    out += ']';
  }
  out += ']';
}

void sql_type_serialize_field(std::string_view name, SqlType t, std::string& out) {
  out += nlohmann::json(std::string(name)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  out += ":\"";
  out += sql_type_name(t);
  out += '"';
}

base::Result<SqlValue> sql_value_deserialize(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return sql_value_json_detail::read_value_text(text, base::JsonInput::Bytes);
}

base::Result<SqlValue> sql_value_deserialize_str(std::string_view text) {
  return sql_value_json_detail::read_value_text(text, base::JsonInput::Text);
}

base::Result<SqlType> sql_type_deserialize(base::JsonText& reader) {
  auto c = reader.peek();
  if (c == '"') {
    auto name = reader.parse_string();
    if (!name) return base::fail(name.error());
    return sql_value_json_detail::type_of_name(reader, *name);
  }
  if (c != '{') return base::fail(reader.invalid_type("enum SqlType"));
  if (auto st = reader.enter(); !st) return base::fail(st.error());
  reader.bump();
  bool first = true;
  auto key = reader.next_key(first);
  if (!key) return base::fail(key.error());
  if (!*key) return base::fail(reader.error("expected an enum variant name, got an empty map"));
  auto t = sql_value_json_detail::type_of_name(reader, **key);
  if (!t) return t;
  if (auto st = reader.parse_colon(); !st) return base::fail(st.error());
  if (reader.peek() != 'n') return base::fail(reader.invalid_type("unit variant"));
  if (auto st = reader.parse_null(); !st) return base::fail(st.error());
  if (auto st = reader.end_object(); !st) return base::fail(st.error());
  reader.leave();
  return *t;
}

base::Result<std::vector<SqlIndexPredicate>> sql_index_predicates_from_json(const nlohmann::json& j) {
  auto bad = [](std::string_view what) {
    return base::fail(base::EngineError::serde(fmt::format("invalid predicate: {}", what)));
  };
  if (!j.is_array()) return bad("expected a sequence");
  std::vector<SqlIndexPredicate> out;
  for (const auto& t : j) {
    if (!t.is_array() || t.size() != 3) return bad("expected a tuple of size 3");
    if (!t[0].is_string() || !t[1].is_string()) return bad("column and comparison must be strings");
    auto op = sql_value_json_detail::compare_op_of_name(t[1].get_ref<const std::string&>());
    if (!op) return bad(fmt::format("unknown comparison `{}`", t[1].get_ref<const std::string&>()));
    auto v = sql_value_json_form_read(t[2]);
    if (!v) return base::fail(v.error());
    out.push_back(SqlIndexPredicate{t[0].get<std::string>(), *op, std::move(*v)});
  }
  return out;
}

base::Result<std::vector<SqlIndexPredicate>> sql_index_predicates_read(base::JsonText& reader) {
  auto j = reader.parse_value();
  if (!j) return base::fail(j.error());
  auto preds = sql_index_predicates_from_json(*j);
  if (!preds) return base::fail(reader.locate(preds.error()));
  return preds;
}

}  // namespace quorvyn::sql
