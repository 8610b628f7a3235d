// Writing syntax-tree pieces back as SQL text: expressions, literals,
// aggregate calls, ORDER BY targets and output column names. Parentheses
// follow the grammar's precedence levels, so the text reads back to the same
// tree. None of these fail.
#pragma once

#include <string>
#include <string_view>

#include "sql/ast/row_expr.h"
#include "sql/ast/select_items.h"

namespace quorvyn::sql {

std::string sql_expr_to_sql(const RowExpr& e);
std::string sql_value_to_sql_literal(const SqlValue& v);
std::string sql_render_aggregate_call(const Aggregate& a);
std::string sql_order_target_text(const OrderTarget& t);
std::string sql_projected_output_name(const Projected& p);
std::string sql_projected_alias_or(const Projected& p, std::string default_name);
std::string_view sql_compare_op_symbol(CompareOp op);
std::string_view sql_agg_func_name(AggFunc f);
std::string_view sql_window_rank_name(const WindowFunc& f);
// Display name of a window call: sum(x), row_number(), count(*).
std::string sql_window_func_name(const WindowCall& w);

// A column reference written so that it reads back unchanged: each dotted part
// that is a plain name ([A-Za-z_][A-Za-z0-9_]*, not a word the expression
// grammar reserves) as is, any other part in double quotes.
std::string sql_column_ref_to_sql(std::string_view name);
// True for [A-Za-z_][A-Za-z0-9_]*.
bool sql_is_plain_identifier(std::string_view name);

}  // namespace quorvyn::sql
