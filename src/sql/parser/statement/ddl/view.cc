#include "sql/parser/statement/ddl/view.h"

namespace quorvyn::sql {

core::Result<CreateView> sql_parse_create_view(SqlParser&, bool) {
  return core::fail(SqlParser::syntax_error("CREATE VIEW is not parsed yet"));
}

core::Result<std::optional<CreateTableAs>> sql_parse_create_table_as(SqlParser&, bool) {
  return core::fail(SqlParser::syntax_error("CREATE TABLE ... AS is not parsed yet"));
}

}  // namespace quorvyn::sql
