// The expression grammar: one function per precedence level, loosest first
// (OR, AND, predicates, concatenation, + -, * /, postfix, primary), plus the
// reader of literal values and INTERVAL arithmetic steps.
#pragma once

#include "base/error.h"
#include "sql/ast/row_expr.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

base::Result<RowExpr> parse_expr(SqlParser& p);
base::Result<RowExpr> parse_and(SqlParser& p);
base::Result<RowExpr> parse_predicate(SqlParser& p);
base::Result<RowExpr> parse_concat(SqlParser& p);
base::Result<RowExpr> parse_additive(SqlParser& p);
base::Result<RowExpr> parse_multiplicative(SqlParser& p);
base::Result<RowExpr> parse_postfix(SqlParser& p);
base::Result<RowExpr> parse_primary(SqlParser& p);

// One literal value at the cursor: numbers, strings, TRUE/FALSE/NULL, bound
// placeholders, ARRAY[...] (as JSON), INTERVAL '...' (as its canonical text)
// and X'..' blobs.
base::Result<SqlValue> parse_value(SqlParser& p);

// After `+` or `-` (already taken) at the word INTERVAL: wraps `left` in one
// dateadd call per (amount, unit) pair.
base::Result<RowExpr> parse_interval_step(SqlParser& p, RowExpr left, bool minus);

// The canonical interval unit of a word (lower-cased, one trailing `s` dropped).
std::optional<std::string> interval_unit_name(std::string_view word);

// `-` followed by a numeric literal: the cursor is on the `-`. Reads both and
// gives the negated number; the most negative INT cannot be negated.
base::Result<SqlValue> sql_parse_negative_number(SqlParser& p);
bool sql_at_negative_number(const SqlParser& p);

// Fails when `e` is deeper than the parser allows.
base::Result<RowExpr> sql_expr_check_depth(RowExpr e);

}  // namespace quorvyn::sql
