// The stored JSON form of RowExpr: externally tagged, compact, fixed names and
// field order. Catalog records (CHECK constraints, generated columns,
// expression indexes) hold expressions in this form, so it is a file format.
//
// Reading is the strict JSON reader's: nesting counts across the whole record
// (NOT opens one level, every other variant two), so the 128-level budget of a
// record bounds an expression too. Writers put no bound on depth; the catalog
// refuses to store a record whose text would nest past that budget.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "base/json/json.h"
#include "sql/ast/row_expr.h"

namespace quorvyn::sql {

// Appends the compact JSON text of `e` to `out`. Never fails.
void sql_row_expr_serialize(const RowExpr& e, std::string& out);
std::string sql_row_expr_to_json_text(const RowExpr& e);

// The reader of the form, composable into records (JsonDefaultReader<RowExpr>).
const base::EnumSpec<RowExpr>& sql_row_expr_json_reader();
inline const base::EnumSpec<RowExpr>& json_reader(base::JsonTag<RowExpr>) { return sql_row_expr_json_reader(); }

// Reads one expression at the reader's cursor and leaves it after the value.
base::Result<RowExpr> sql_row_expr_deserialize(base::JsonText& reader);
// One whole text holding one expression.
base::Result<RowExpr> sql_row_expr_from_json_text(std::string_view text);

// The deepest nesting of arrays and objects in a JSON text (strings skipped).
// Records are read under a budget of 128 levels; writers check against it.
int sql_json_text_depth(std::string_view text) noexcept;

}  // namespace quorvyn::sql
