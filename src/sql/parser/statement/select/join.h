// The joins after the first table of FROM (or of DELETE ... USING): comma
// joins, CROSS JOIN, and INNER/LEFT/RIGHT/FULL joins with an ON condition of
// column comparisons joined by AND.
#pragma once

#include <vector>

#include "base/error.h"
#include "sql/ast/select.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// Without a leading table only a join keyword is looked at (and refused).
base::Result<std::vector<Join>> sql_parse_joins(SqlParser& p, bool have_leading_table);
// JOIN, INNER, LEFT, RIGHT, FULL or CROSS at the cursor.
bool parser_at_join_keyword(const SqlParser& p);

}  // namespace quorvyn::sql
