// The expression forms whose syntax is not a plain call: CASE, CAST, CONVERT,
// EXTRACT and COALESCE. All produce ordinary RowExpr nodes.
#pragma once

#include "base/error.h"
#include "sql/ast/row_expr.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// Starts at the word CASE; a simple CASE becomes the searched form.
base::Result<RowExpr> parse_case(SqlParser& p);
// Each starts at its name.
base::Result<RowExpr> parse_cast(SqlParser& p);
base::Result<RowExpr> parse_convert(SqlParser& p);
base::Result<RowExpr> parse_extract(SqlParser& p);
base::Result<RowExpr> parse_coalesce(SqlParser& p);

}  // namespace quorvyn::sql
