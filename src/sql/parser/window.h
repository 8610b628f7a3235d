// OVER clauses and the recognition of window-function calls. Window functions
// exist only as select items; WHERE, GROUP BY and HAVING refuse them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "sql/ast/select_items.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

base::Result<WindowSpec> parse_window_spec(SqlParser& p);
base::Result<WindowFrame> parse_window_frame(SqlParser& p);
base::Result<FrameBound> parse_frame_bound(SqlParser& p);
// RowNumber, Rank or DenseRank when such a name followed by `(` is at the cursor.
std::optional<WindowFunc> ranking_function_at(const SqlParser& p);
// LAG, LEAD, NTILE ... (recognised so they can be refused by name), upper-cased.
std::optional<std::string> analytic_function_at(const SqlParser& p);
bool window_call_at(const SqlParser& p);
base::Status refuse_window_function(const SqlParser& p, std::string_view clause);

// None when the frame is possible, else why not.
std::optional<std::string> sql_window_frame_check(const WindowFrame& f);

}  // namespace quorvyn::sql
