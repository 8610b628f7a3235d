// The WHERE clause reader. It stores the condition in disjunctive normal form
// while parsing: AND multiplies the groups of its operands, OR concatenates
// them, and the forms whose meaning needs an OR (IN lists, NOT BETWEEN,
// IS DISTINCT FROM, ANY over a list) expand into several groups. The clause is
// capped at kSqlWhereMaxBranches groups, checked before any expansion is built.
// Every reader returns the groups it read as conjunctions.
#pragma once

#include <string>
#include <vector>

#include "base/error.h"
#include "sql/ast/row_expr.h"
#include "sql/ast/where.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// Cursor on WHERE; consumes it and the whole condition, and stops at the first
// token that is neither AND nor OR after a complete predicate.
base::Result<WhereClause> sql_parse_where(SqlParser& p);

// The OR level, the AND level and one factor (a predicate or a parenthesized group).
base::Result<std::vector<Conjunction>> sql_parse_where_or(SqlParser& p);
base::Result<std::vector<Conjunction>> sql_parse_where_and(SqlParser& p);
base::Result<std::vector<Conjunction>> sql_parse_where_factor(SqlParser& p);

// After `column IS [NOT]` when NULL does not follow: TRUE, FALSE, UNKNOWN or DISTINCT FROM v.
base::Result<std::vector<Conjunction>> sql_parse_where_is(SqlParser& p, const std::string& column, bool negated);
// At ANY, SOME or ALL after `column op`.
base::Result<std::vector<Conjunction>> sql_parse_where_quantified(SqlParser& p, const std::string& column,
                                                                  CompareOp op);
// After ANY/SOME/ALL and `(`: `left op ANY(array)` as an array_position test.
base::Result<std::vector<Conjunction>> sql_parse_where_array_quantified(SqlParser& p, RowExpr left, CompareOp op,
                                                                        bool all);

std::vector<Conjunction> sql_where_from_predicate(Predicate pred);
base::EngineError sql_where_cap_error();

}  // namespace quorvyn::sql
