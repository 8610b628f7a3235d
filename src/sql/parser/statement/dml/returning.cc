#include "sql/parser/statement/dml/returning.h"

namespace quorvyn::sql {

core::Result<std::optional<Returning>> sql_parse_returning(SqlParser& p) {
  if (!p.peek_keyword("returning")) return std::optional<Returning>{};
  return core::fail(SqlParser::syntax_error("RETURNING is not parsed yet"));
}

}  // namespace quorvyn::sql
