#include "sql/parser/statement/dml/update_delete.h"

namespace quorvyn::sql {

core::Result<Update> sql_parse_update(SqlParser&) {
  return core::fail(SqlParser::syntax_error("UPDATE is not parsed yet"));
}

core::Result<Delete> sql_parse_delete(SqlParser&) {
  return core::fail(SqlParser::syntax_error("DELETE is not parsed yet"));
}

core::Result<std::vector<Assignment>> sql_parse_set_assignments(SqlParser&) {
  return core::fail(SqlParser::syntax_error("SET is not parsed yet"));
}

}  // namespace quorvyn::sql
