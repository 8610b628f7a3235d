#include "sql/parser/statement/ddl/index.h"

namespace quorvyn::sql {

core::Result<CreateIndex> sql_parse_create_index(SqlParser&, bool, bool) {
  return core::fail(SqlParser::syntax_error("CREATE INDEX is not parsed yet"));
}

}  // namespace quorvyn::sql
