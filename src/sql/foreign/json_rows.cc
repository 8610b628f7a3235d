#include "sql/foreign/json_rows.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "base/ascii_text.h"
#include "base/json/json_text.h"
#include "sql/parser/parser.h"
#include "sql/types/json_doc.h"

namespace quorvyn::sql {
namespace json_rows_detail {

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool identifier_key(std::string_view k) {
  if (k.empty() || (k[0] >= '0' && k[0] <= '9')) return false;
  return std::all_of(k.begin(), k.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// The value of a row under a column: the exact key first, else the first key
// (in byte order) equal to it ignoring ASCII case.
const nlohmann::json* lookup(const nlohmann::json& row, const std::string& key) {
  if (!row.is_object()) return nullptr;
  if (auto it = row.find(key); it != row.end()) return &*it;
  for (auto it = row.begin(); it != row.end(); ++it) {
    if (ascii_iequal(it.key(), key)) return &*it;
  }
  return nullptr;
}

bool fits_i64(const nlohmann::json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX);
  return v.is_number_integer();
}

SqlType infer(const std::vector<nlohmann::json>& rows, const std::string& key) {
  bool any = false, all_bool = true, all_int = true, all_num = true, all_str = true;
  for (const auto& row : rows) {
    const nlohmann::json* v = lookup(row, key);
    if (!v || v->is_null()) continue;
    any = true;
    all_bool = all_bool && v->is_boolean();
    all_int = all_int && fits_i64(*v);
    all_num = all_num && v->is_number();
    all_str = all_str && v->is_string();
  }
  if (!any) return SqlType::Text;
  if (all_bool) return SqlType::Bool;
  if (all_int) return SqlType::BigInt;
  if (all_num) return SqlType::Double;
  if (all_str) return SqlType::Text;
  return SqlType::Json;
}

base::Result<SqlValue> convert(const nlohmann::json& v, SqlType type) {
  switch (type) {
    case SqlType::BigInt:
      return SqlValue::from_int(v.get<std::int64_t>());
    case SqlType::Double:
      return sql_double_validate(v.get<double>());
    case SqlType::Text:
      return SqlValue::from_text(v.get<std::string>());
    case SqlType::Bool:
      return SqlValue::from_bool(v.get<bool>());
    default: {
      auto text = sql_json_text_parse(base::json_dump(v));
      if (!text) return base::fail(std::move(text.error()));
      return SqlValue::from_json_text(std::move(*text));
    }
  }
}

}  // namespace json_rows_detail

base::Result<SqlJsonTable> sql_temp_table_from_json_rows(std::string_view database, std::string_view table,
                                                         JsonRowSet input) {
  using namespace json_rows_detail;  // NOLINT: this file's helpers
  if (input.rows.size() > kSqlJsonRowsMax) {
    return base::fail(base::EngineError::invalid_request(fmt::format(
        "`{}` holds more than {} records, too many to bring into one SQL statement", table, kSqlJsonRowsMax)));
  }
  std::vector<std::string> keys = input.columns;  // lookup keys, caller's first
  std::vector<std::string> extra;
  auto known = [&](const std::string& k) {
    auto same = [&](const std::string& c) { return ascii_iequal(c, k); };
    return std::any_of(keys.begin(), keys.end(), same) || std::any_of(extra.begin(), extra.end(), same);
  };
  for (const auto& row : input.rows) {
    if (!row.is_object()) continue;
    for (auto it = row.begin(); it != row.end(); ++it) {
      if (identifier_key(it.key()) && !known(it.key())) extra.push_back(it.key());
    }
  }
  std::sort(extra.begin(), extra.end());
  if (extra.size() > kSqlJsonRowsExtraColumns) extra.resize(kSqlJsonRowsExtraColumns);
  keys.insert(keys.end(), extra.begin(), extra.end());

  SqlJsonTable out;
  out.schema.database = std::string(database);
  out.schema.table = std::string(table);
  out.schema.columns.reserve(keys.size());
  for (const auto& k : keys) {
    ColumnSchema c;
    c.name = base::ascii_lower(k);
    c.sql_type = infer(input.rows, k);
    c.nullable = true;
    out.schema.columns.push_back(std::move(c));
  }
  out.rows.reserve(input.rows.size());
  for (const auto& row : input.rows) {
    SqlRowValues values;
    values.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const nlohmann::json* v = lookup(row, keys[i]);
      if (!v || v->is_null()) {
        values.push_back(SqlValue::null());
        continue;
      }
      auto value = convert(*v, out.schema.columns[i].sql_type);
      if (!value) return base::fail(std::move(value.error()));
      values.push_back(std::move(*value));
    }
    out.rows.push_back(std::move(values));
  }
  return out;
}

}  // namespace quorvyn::sql
