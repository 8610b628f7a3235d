#include "sql/parser/statement/select/subquery.h"

#include "sql/ast/select.h"

namespace quorvyn::sql {

core::Result<Box<Select>> sql_read_where_subquery(SqlParser&, std::string_view) {
  return core::fail(SqlParser::syntax_error("WHERE subquery is not parsed yet"));
}

core::Result<SubqueryPredicate> sql_parse_where_exists(SqlParser&) {
  return core::fail(SqlParser::syntax_error("EXISTS is not parsed yet"));
}

bool sql_exists_column_is_inner(std::string_view column, std::string_view name) {
  const auto dot = column.find('.');
  return dot == std::string_view::npos || column.substr(0, dot) == name;
}

}  // namespace quorvyn::sql
