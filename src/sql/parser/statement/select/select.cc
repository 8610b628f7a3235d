#include "sql/parser/statement/select/select.h"

namespace quorvyn::sql {

core::Result<Select> sql_parse_select(SqlParser&) {
  return core::fail(SqlParser::syntax_error("SELECT is not parsed yet"));
}

}  // namespace quorvyn::sql
