// One entry of a select list (column, expression, aggregate call or window
// call, with an optional AS alias) and the two checks around the entries.
// RETURNING reads its list with the same reader and output-name check.
#pragma once

#include <string_view>
#include <vector>

#include "base/error.h"
#include "sql/ast/select_items.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

base::Result<Projected> sql_parse_select_item(SqlParser& p);
// Refuses `*`, `+`, `-`, `/` or `||` right after an aggregate or window call;
// `context` is "an aggregate" or "a window function". Never moves the cursor.
base::Status sql_refuse_operator_after_call(const SqlParser& p, std::string_view context);
// Refuses two entries whose output names are equal ignoring ASCII case.
base::Status sql_check_output_names(const std::vector<Projected>& items);

}  // namespace quorvyn::sql
