// Function calls inside expressions, GROUPING(), and aggregate calls of
// select lists and HAVING. Aggregates never appear inside a RowExpr.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "sql/ast/row_expr.h"
#include "sql/ast/select_items.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// At a Word followed by `(`: a scalar call, a special form or GROUPING(c).
base::Result<RowExpr> parse_function_call(SqlParser& p);
// `(` expr {, expr} `)`; an empty list is refused naming `display_name`.
base::Result<std::vector<RowExpr>> parse_call_arguments(SqlParser& p, std::string_view display_name);
// The aggregate at the cursor (a name followed by `(`; COUNT gives Count), consuming nothing.
std::optional<AggFunc> aggregate_kind_at(const SqlParser& p);
base::Result<Aggregate> parse_aggregate_call(SqlParser& p);

// Canonical lower-case name of an aggregate kind as messages use it.
std::string_view agg_func_canonical_name(AggFunc f);

}  // namespace quorvyn::sql
