// A WHERE condition in disjunctive normal form: an OR of conjunctions, each
// the AND of its simple predicates and its subquery predicates. A subquery
// predicate holds a whole SELECT, which is why `Select` is only declared
// here; the comparisons that reach into it are instantiated where `Select`
// is complete. Every node owns its parts, and copies are deep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sql/ast/box.h"
#include "sql/ast/operators.h"
#include "sql/ast/row_expr.h"
#include "sql/types/sql_value.h"

namespace quorvyn::sql {

struct Select;

// Most OR-branches one WHERE clause may expand to; every branch is tested
// against every row, so the cap bounds both parsing and execution.
inline constexpr std::size_t kSqlWhereMaxBranches = 1024;

// One test of a conjunction: `column op value`. In a column predicate
// `column` is the reference as written and `expr` is absent; in an expression
// predicate `column` is the expression's SQL text and `expr` the expression
// whose value is compared. IS NULL / IS NOT NULL hold a NULL value.
struct Predicate {
  std::string column;
  CompareOp op = CompareOp::Eq;
  SqlValue value;
  std::optional<RowExpr> expr;
  bool operator==(const Predicate&) const = default;
};

// How a subquery predicate tests its column against the subquery's values.
// EXISTS has no kind of its own: it is rewritten to In on its correlation
// column. `cmp` is meaningful for Compare, Any and All only (Eq otherwise).
struct SubqueryOp {
  enum class Kind : std::uint8_t { In, NotIn, Compare, Any, All, NotExists };
  Kind kind = Kind::In;
  CompareOp cmp = CompareOp::Eq;

  static SubqueryOp in() { return {Kind::In, CompareOp::Eq}; }
  static SubqueryOp not_in() { return {Kind::NotIn, CompareOp::Eq}; }
  static SubqueryOp not_exists() { return {Kind::NotExists, CompareOp::Eq}; }
  static SubqueryOp compare(CompareOp op) { return {Kind::Compare, op}; }
  static SubqueryOp any(CompareOp op) { return {Kind::Any, op}; }
  static SubqueryOp all(CompareOp op) { return {Kind::All, op}; }
  bool operator==(const SubqueryOp&) const = default;
};

// An outer column tested against the values of a one-column SELECT.
struct SubqueryPredicate {
  std::string column;
  SubqueryOp op;
  Box<Select> subquery;
  bool operator==(const SubqueryPredicate&) const = default;
};

struct Conjunction {
  std::vector<Predicate> predicates;
  std::vector<SubqueryPredicate> subqueries;
  bool operator==(const Conjunction&) const = default;
};

// A row qualifies when it satisfies every member of at least one disjunct.
struct WhereClause {
  std::vector<Conjunction> disjuncts;
  bool operator==(const WhereClause&) const = default;
};

// Deep copies; they share nothing with their source (Box copies its cell).
inline RowExpr sql_expr_clone(const RowExpr& e) { return e; }
Conjunction sql_conjunction_clone(const Conjunction& c);

// A predicate on a column reference, holding its own copy of the text.
Predicate sql_column_predicate_new(std::string column, CompareOp op, SqlValue value);

}  // namespace quorvyn::sql
