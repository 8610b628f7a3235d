#include "sql/parser/statement/ddl/table.h"

namespace quorvyn::sql {

core::Result<CreateTable> sql_parse_create_table(SqlParser&, bool) {
  return core::fail(SqlParser::syntax_error("CREATE TABLE is not parsed yet"));
}

}  // namespace quorvyn::sql
