#include "sql/parser/statement/dml/insert.h"

namespace quorvyn::sql {

core::Result<Insert> sql_parse_insert(SqlParser&) {
  return core::fail(SqlParser::syntax_error("INSERT is not parsed yet"));
}

core::Result<OnConflict> sql_parse_on_conflict(SqlParser&) {
  return core::fail(SqlParser::syntax_error("ON CONFLICT is not parsed yet"));
}

}  // namespace quorvyn::sql
