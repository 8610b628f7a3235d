// Runs one schema-statement parser over a whole statement text, the way the
// dispatcher would: the leading words it consumes are taken here, and a token
// left after the statement is reported like the statement entry does.
#pragma once

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "sql/parser/drop.h"
#include "sql/parser/parser.h"
#include "sql/parser/statement/ddl/alter.h"
#include "sql/parser/statement/ddl/index.h"
#include "sql/parser/statement/ddl/table.h"
#include "sql/parser/statement/ddl/view.h"
#include "sql/parser/token.h"

namespace quorvyn::sql::ddl_testing {

inline SqlParser parser_for(std::string_view text) {
  auto tokens = sql_tokenize(text);
  return SqlParser(tokens ? std::move(*tokens) : std::vector<SqlToken>{});
}

template <typename T>
base::Result<T> whole(SqlParser& p, base::Result<T> r) {
  if (r && !p.at_end()) {
    return base::fail(base::EngineError::invalid_request(fmt::format("trailing {}", p.next_debug())));
  }
  return r;
}

// Takes the given leading keywords, then IF NOT EXISTS when written.
inline bool take_prefix(SqlParser& p, std::initializer_list<std::string_view> words) {
  for (auto w : words) {
    if (!p.expect_keyword(w)) return false;
  }
  auto ine = parse_if_not_exists(p);
  return ine && *ine;
}

inline base::Result<CreateTable> create_table(std::string_view text) {
  auto p = parser_for(text);
  const bool ine = take_prefix(p, {"create", "table"});
  return whole(p, sql_parse_create_table(p, ine));
}

inline base::Result<AlterTable> alter_table(std::string_view text) {
  auto p = parser_for(text);
  return whole(p, sql_parse_alter_table(p));
}

inline base::Result<CreateIndex> create_index(std::string_view text) {
  auto p = parser_for(text);
  (void)p.expect_keyword("create");
  const bool unique = p.peek_keyword("unique");
  if (unique) p.advance();
  const bool ine = take_prefix(p, {"index"});
  return whole(p, sql_parse_create_index(p, unique, ine));
}

inline base::Result<CreateView> create_view(std::string_view text) {
  auto p = parser_for(text);
  const bool ine = take_prefix(p, {"create", "view"});
  return whole(p, sql_parse_create_view(p, ine));
}

// The AS / LIKE form; none (with the cursor unmoved) when it is not that form.
inline base::Result<std::optional<CreateTableAs>> create_table_as(std::string_view text) {
  auto p = parser_for(text);
  const bool ine = take_prefix(p, {"create", "table"});
  const std::size_t start = p.cursor();
  auto r = sql_parse_create_table_as(p, ine);
  if (r && !*r) {
    if (p.cursor() != start) return base::fail(base::EngineError::invalid_request("cursor moved"));
    return r;
  }
  return whole(p, std::move(r));
}

template <typename T>
std::string error_of(const base::Result<T>& r) {
  return r ? std::string("parsed") : r.error().message();
}

}  // namespace quorvyn::sql::ddl_testing
