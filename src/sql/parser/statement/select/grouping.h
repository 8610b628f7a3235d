// GROUP BY's GROUPING SETS, CUBE and ROLLUP with their expansion into explicit
// sets, and the HAVING chain of single aggregate comparisons.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "sql/ast/select.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

using GroupingSets = std::vector<std::vector<std::string>>;

// Cursor right after GROUP BY. None, consuming nothing, unless CUBE, ROLLUP or
// GROUPING stands at the cursor.
base::Result<std::optional<GroupingSets>> sql_parse_grouping_sets(SqlParser& p);
// ( [column {, column}] )
base::Result<std::vector<std::string>> sql_parse_column_group(SqlParser& p);
// One comparison: an aggregate call, or the alias of an aggregate entry of
// `projection`, compared with a literal.
base::Result<Having> sql_parse_having_term(SqlParser& p, const Projection& projection);
// The whole chain after HAVING: a first term, then terms joined by AND or OR.
base::Result<Having> sql_parse_having_chain(SqlParser& p, const Projection& projection);

}  // namespace quorvyn::sql
