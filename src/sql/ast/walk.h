// Walks over RowExpr trees: the columns an expression reads, in-place renames
// of column references, fallible mappings of every reference, and the helpers
// that turn IN / NOT IN / ANY / ALL value lists into WHERE predicates.
// Every walk visits a node before its children, children in field order.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "sql/ast/row_expr.h"
#include "sql/ast/select.h"

namespace quorvyn::sql {

// Appends each column name of `e` not yet in `names`, in traversal order.
void sql_expr_collect_columns(const RowExpr& e, std::vector<std::string_view>& names);
// The distinct column names of `e` in order of first appearance (borrowed from the tree).
std::vector<std::string_view> sql_expr_columns(const RowExpr& e);
// The columns a predicate reads: those of its expression, else its column.
std::vector<std::string> sql_predicate_columns(const Predicate& p);

// Depth of the tree in nodes (a leaf is 1), counting no further than `cap + 1`.
std::size_t sql_expr_depth(const RowExpr& e, std::size_t cap);

void sql_expr_rename_column(RowExpr& e, std::string_view old_name, std::string_view new_name);
void sql_expr_strip_qualifier(RowExpr& e, std::string_view qualifier);
void sql_on_conflict_expr_normalize(RowExpr& e, std::string_view target_table);

// Replaces every column name by the callback's result; stops at the first
// error, leaving the references visited so far rewritten.
base::Status sql_expr_map_columns(RowExpr& e, const std::function<base::Result<std::string>(std::string_view)>& map);
// The merge step of sharded queries: a qualifier must name `table`, the bare
// name must be one of `columns`. Returns the first message, if any.
std::optional<std::string> sql_merge_rewrite_expr(RowExpr& e, const std::vector<std::string>& columns,
                                                  std::string_view table);
// View bodies: drops a qualifier equal to `qualifier`, refuses any other one.
std::optional<std::string> sql_view_expr_strip_source(RowExpr& e, std::string_view qualifier);
// HAVING terms in order: the first term is the Having itself.
struct HavingTermRef {
  const Aggregate* agg;
  CompareOp op;
  const SqlValue* value;
  bool or_;  // joined to the previous term by OR (false for the first)
};
std::vector<HavingTermRef> sql_having_terms(const Having& h);

// Value-list predicates; each inner list becomes one Conjunction (lists joined
// by OR, predicates of one list by AND).
using PredicateLists = std::vector<std::vector<Predicate>>;
PredicateLists sql_preds_in(std::string_view column, const std::vector<SqlValue>& values);
PredicateLists sql_preds_not_in(std::string_view column, const std::vector<SqlValue>& values);
PredicateLists sql_preds_any(std::string_view column, CompareOp op, const std::vector<SqlValue>& values);
PredicateLists sql_preds_all(std::string_view column, CompareOp op, const std::vector<SqlValue>& values);
PredicateLists sql_expr_preds_in(const RowExpr& e, const std::vector<SqlValue>& values);
PredicateLists sql_expr_preds_not_in(const RowExpr& e, const std::vector<SqlValue>& values);
Predicate sql_expr_predicate_new(const RowExpr& e, CompareOp op, SqlValue value);

}  // namespace quorvyn::sql
