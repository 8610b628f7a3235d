#include "sql/parser/statement/statement.h"

#include <fmt/format.h>

#include "sql/parser/drop.h"

namespace quorvyn::sql {

core::Result<SqlStatement> parse_statement_at_cursor(SqlParser& p) {
  if (p.peek_keyword("drop")) return parse_drop(p);
  return core::fail(SqlParser::syntax_error(fmt::format("unsupported statement beginning with {}", p.next_debug())));
}

}  // namespace quorvyn::sql
