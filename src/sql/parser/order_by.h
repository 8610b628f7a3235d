// The ORDER BY key list of SELECT and of the OVER (...) clause of window calls.
#pragma once

#include <vector>

#include "base/error.h"
#include "sql/ast/select_items.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// Cursor after ORDER BY; reads comma-separated keys (at least one). With
// `positions_and_exprs` an integer key is an output position and any other
// expression is read whole; without it (inside OVER) an integer is refused,
// since a window's input rows have no output positions, and a key is a column
// reference only.
base::Result<std::vector<OrderBy>> sql_parse_order_by(SqlParser& p, bool positions_and_exprs);

// The form of the list inside OVER (...).
inline base::Result<std::vector<OrderBy>> parse_order_by_list(SqlParser& p, bool window_mode) {
  return sql_parse_order_by(p, !window_mode);
}

}  // namespace quorvyn::sql
