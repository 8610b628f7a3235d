// Helpers shared by the SQL parser tests: expressions as their stored JSON
// text, token lists as debug text, errors as their message.
#pragma once

#include <string>
#include <string_view>

#include "sql/ast/row_expr_json.h"
#include "sql/parser/entry.h"
#include "sql/parser/token.h"

namespace quorvyn::sql::testing {

// The JSON form of the parsed expression, or "ERR: " and the error message.
inline std::string parse_to_json(std::string_view text) {
  auto e = sql_parse_expression(text);
  if (!e) return "ERR: " + e.error().message();
  return sql_row_expr_to_json_text(*e);
}

inline std::string parse_error(std::string_view text) {
  auto e = sql_parse_expression(text);
  if (e) return "parsed: " + sql_row_expr_to_json_text(*e);
  return e.error().message();
}

inline std::string tokens_debug(std::string_view text) {
  auto tokens = sql_tokenize(text);
  if (!tokens) return "ERR: " + tokens.error().message();
  std::string out;
  for (const auto& t : *tokens) {
    if (!out.empty()) out += ", ";
    out += sql_token_debug(t);
  }
  return out;
}

}  // namespace quorvyn::sql::testing
