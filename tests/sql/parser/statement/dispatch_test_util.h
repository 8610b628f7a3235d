// Helpers of the statement-parser tests: a statement's kind name or its
// error text, through the statement entry and through the script entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "sql/ast/statement.h"
#include "sql/parser/entry.h"

namespace quorvyn::sql::testing {

// "Kind" of the parsed statement, or the error message.
inline std::string statement_kind_or_error(std::string_view text) {
  auto s = sql_parse_statement_plain(text);
  if (!s) return s.error().message();
  return std::string(sql_statement_kind_name(*s));
}

// The kinds of a script joined by ",", or the error message.
inline std::string script_kinds_or_error(std::string_view text) {
  auto s = sql_parse_script(text, {}, {});
  if (!s) return s.error().message();
  std::string out;
  for (const auto& stmt : *s) {
    if (!out.empty()) out += ",";
    out += sql_statement_kind_name(stmt);
  }
  return out;
}

// The parsed statement's payload of type T; none (and a test failure) when
// the text does not parse or parses to another kind.
template <typename T>
std::optional<T> parsed_as(std::string_view text) {
  auto s = sql_parse_statement_plain(text);
  if (!s) {
    ADD_FAILURE() << text << ": " << s.error().message();
    return std::nullopt;
  }
  T* v = std::get_if<T>(&s->stmt);
  if (v == nullptr) {
    ADD_FAILURE() << text << ": parsed as " << sql_statement_kind_name(*s);
    return std::nullopt;
  }
  return std::move(*v);
}

}  // namespace quorvyn::sql::testing
