#include "sql/parser/statement/select/set_query.h"

namespace quorvyn::sql {

core::Result<SelectOrSetQuery> sql_parse_select_or_set_query(SqlParser&) {
  return core::fail(SqlParser::syntax_error("SELECT is not parsed yet"));
}

core::Status sql_parse_set_quantifier(SqlParser&, std::string_view) { return {}; }

core::Status sql_refuse_set_operation_here(const SqlParser&) { return {}; }

}  // namespace quorvyn::sql
