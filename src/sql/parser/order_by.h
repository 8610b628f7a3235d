// The ORDER BY key list of SELECT and of window definitions.
#pragma once

#include <vector>

#include "core/error.h"
#include "sql/ast/select_items.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// Reads comma-separated keys (after ORDER BY). In window mode a number key is
// refused: a window's input rows have no output positions.
core::Result<std::vector<OrderBy>> parse_order_by_list(SqlParser& p, bool window_mode);

}  // namespace quorvyn::sql
