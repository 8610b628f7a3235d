// UNION / INTERSECT / EXCEPT. A set query is a whole statement only; every
// position that reads a single query refuses a set operator with the guard.
#pragma once

#include <string_view>

#include "base/error.h"
#include "sql/ast/select.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// Cursor on SELECT: a plain Select when no set operator follows the first
// block, otherwise a SetQuery whose trailing ORDER BY/LIMIT/OFFSET are taken
// off the last branch.
base::Result<SelectOrSetQuery> sql_parse_select_or_set_query(SqlParser& p);

// Cursor after EXCEPT or INTERSECT (`op_name` is that word in capitals):
// DISTINCT is taken, ALL is refused, anything else is left in place.
base::Status sql_parse_set_quantifier(SqlParser& p, std::string_view op_name);

// Cursor after a complete single query: refuses UNION, EXCEPT or INTERSECT at
// the cursor; consumes nothing.
base::Status sql_refuse_set_operation_here(const SqlParser& p);

}  // namespace quorvyn::sql
