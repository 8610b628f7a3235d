// The stored JSON form of RowExpr: externally tagged, compact, fixed names and
// field order. Catalog records (CHECK constraints, generated columns,
// expression indexes) hold expressions in this form, so it is a file format.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "sql/ast/row_expr.h"

namespace quorvyn::sql {

// Deepest expression (in nodes) the reader accepts. Every tree the SQL parser
// builds is far shallower, so whatever the parser stored reads back.
inline constexpr std::size_t kRowExprReadDepthLimit = 128;

// Appends the compact JSON text of `e` to `out`. Never fails.
void sql_row_expr_serialize(const RowExpr& e, std::string& out);
std::string sql_row_expr_to_json_text(const RowExpr& e);

// Reads one expression from an already parsed JSON value (white space and
// duplicate keys are the JSON reader's business). Errors are Serde errors
// with the messages of the stored-form reader ("unknown variant ...",
// "invalid length ...", "missing field ...", "recursion limit exceeded").
base::Result<RowExpr> sql_row_expr_deserialize(const nlohmann::json& j);

// Reads one expression from JSON text with the strict reader (duplicate keys
// refused, nesting bounded deep enough for every readable expression).
base::Result<RowExpr> sql_row_expr_from_json_text(std::string_view text);

}  // namespace quorvyn::sql
