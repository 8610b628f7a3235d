// A WHERE condition in disjunctive form: an OR of conjunctions, each an AND
// of predicates. Subquery predicates hold a whole SELECT, which is why
// `Select` is only declared here; its equality lives with its definition.
#pragma once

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

// One comparison of a WHERE disjunct: `column op value`, where `column` is a
// column name or, when the left side is an expression, that expression's SQL
// text with the expression itself in `expr`.
struct Predicate {
  std::string column;
  CompareOp op = CompareOp::Eq;
  SqlValue value;
  std::optional<RowExpr> expr;
  bool operator==(const Predicate&) const = default;
};

// A subquery predicate of one conjunction (IN / NOT IN / EXISTS / comparison).
struct SubqueryPredicate {
  enum class Kind : std::uint8_t { In, NotIn, Exists, NotExists, Compare };
  Kind kind = Kind::In;
  std::string column;
  CompareOp op = CompareOp::Eq;
  Box<Select> query;
  bool operator==(const SubqueryPredicate& o) const;
};

struct Conjunction {
  std::vector<Predicate> predicates;
  std::vector<SubqueryPredicate> subqueries;
  bool operator==(const Conjunction&) const = default;
};

struct WhereClause {
  std::vector<Conjunction> disjuncts;
  bool operator==(const WhereClause&) const = default;
};

}  // namespace quorvyn::sql
