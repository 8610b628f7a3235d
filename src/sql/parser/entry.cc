#include "sql/parser/entry.h"

#include <fmt/format.h>

#include "sql/parser/expr.h"
#include "sql/parser/statement/statement.h"

namespace quorvyn::sql {

base::Result<RowExpr> sql_parse_expression(std::string_view text) {
  auto tokens = sql_tokenize(text);
  if (!tokens) return base::fail(tokens.error());
  if (tokens->empty()) return base::fail(SqlParser::syntax_error("empty expression"));
  SqlParser p(std::move(*tokens));
  p.refuse_placeholders();
  auto e = parse_expr(p);
  if (!e) return e;
  if (!p.at_end()) {
    return base::fail(
        SqlParser::syntax_error(fmt::format("unexpected {} after the expression", sql_token_debug(*p.peek()))));
  }
  return e;
}

base::Result<SqlStatement> sql_parse_statement(std::string_view text, std::vector<SqlValue> positional,
                                               SqlNamedParams named) {
  auto tokens = sql_tokenize(text);
  if (!tokens) return base::fail(tokens.error());
  if (tokens->empty()) return base::fail(SqlParser::syntax_error("empty statement"));
  const std::size_t count = positional.size();
  SqlParser p(std::move(*tokens), std::move(positional), std::move(named));
  auto stmt = parser_statement(p);
  if (!stmt) return stmt;
  if (p.peek_symbol(';')) p.advance();
  if (!p.at_end()) {
    return base::fail(SqlParser::syntax_error(fmt::format("unexpected trailing token {}", sql_token_debug(*p.peek()))));
  }
  if (auto st = p.check_placeholders(count); !st) return base::fail(st.error());
  return stmt;
}

base::Result<SqlStatement> sql_parse_statement_plain(std::string_view text) {
  return sql_parse_statement(text, {}, {});
}

base::Result<std::vector<SqlStatement>> sql_parse_script(std::string_view text, std::vector<SqlValue> positional,
                                                         SqlNamedParams named) {
  auto tokens = sql_tokenize(text);
  if (!tokens) return base::fail(tokens.error());
  const std::size_t count = positional.size();
  SqlParser p(std::move(*tokens), std::move(positional), std::move(named));
  std::vector<SqlStatement> out;
  while (true) {
    while (p.peek_symbol(';')) p.advance();
    if (p.at_end()) break;
    auto stmt = parser_statement(p);
    if (!stmt) return base::fail(stmt.error());
    out.push_back(std::move(*stmt));
    if (!p.at_end() && !p.peek_symbol(';')) {
      return base::fail(
          SqlParser::syntax_error(fmt::format("unexpected trailing token {}", sql_token_debug(*p.peek()))));
    }
  }
  if (out.empty()) return base::fail(SqlParser::syntax_error("empty statement"));
  if (auto st = p.check_placeholders(count); !st) return base::fail(st.error());
  return out;
}

base::Result<std::vector<SqlStatement>> sql_parse_script_entry(std::string_view text,
                                                               std::vector<SqlValue> positional) {
  return sql_parse_script(text, std::move(positional), {});
}

}  // namespace quorvyn::sql
