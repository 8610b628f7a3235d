// UPDATE ... SET ... [WHERE] and DELETE FROM ... [USING ...] [WHERE], both
// with RETURNING.
#pragma once

#include <vector>

#include "base/error.h"
#include "sql/ast/dml.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

base::Result<Update> sql_parse_update(SqlParser& p);
base::Result<Delete> sql_parse_delete(SqlParser& p);

// Cursor on the WHERE after a USING list: column comparisons joined by AND.
base::Result<std::vector<JoinCond>> sql_parse_delete_using_where(SqlParser& p);

// A SET list: `column = expr` pairs separated by `,` (at least one).
base::Result<std::vector<Assignment>> sql_parse_set_assignments(SqlParser& p);

}  // namespace quorvyn::sql
