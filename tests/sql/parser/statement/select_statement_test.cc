#include <gtest/gtest.h>

#include "select_test_util.h"
#include "sql/parser/statement/select/select.h"

namespace quorvyn::sql {
namespace {

using select_testing::parse_query;
using select_testing::QueryCase;

const std::string kNeedsFrom =
    "syntax error: SELECT of columns requires a FROM clause: this dialect has no FROM-less expression select, so "
    "`SELECT UPPER('a')` must be written against a table (the literal form `SELECT 1` is the one exception, and takes "
    "no operators)";

TEST(SelectStatement, ReadsClausesIntoTheTree) {
  const QueryCase cases[] = {
      {"SELECT 1", "lits(1)"},
      {"SELECT 1, 'a', NULL", "lits(1,'a',NULL)"},
      {"SELECT 1 AS one FROM t", "items(expr:1 AS one) | from t"},
      {"SELECT 1 + 1 FROM t", "items(expr:1 + 1) | from t"},
      {"SELECT 1 + 1", "items(expr:1 + 1)"},
      {"SELECT 1, a FROM t", "items(expr:1; col:a) | from t"},
      {"SELECT UPPER('a')", "items(expr:upper('a'))"},
      {"SELECT a FROM t", "cols(a) | from t"},
      {"select all a, t.b from app.t", "cols(a,t.b) | from app.t t"},
      {"SELECT a AS x FROM t o", "items(col:a AS x) | from t o"},
      {"SELECT DISTINCT a FROM t", "distinct | cols(a) | from t"},
      {"SELECT DISTINCT ON (a, t.b) a, b, c FROM t ORDER BY a, b",
       "distinct-on(a,t.b) | cols(a,b,c) | from t | order name:a asc, name:b asc"},
      // COUNT(*) alone over ungrouped, unjoined rows is its own projection.
      {"SELECT COUNT(*) FROM t ORDER BY 1 LIMIT 5 OFFSET 1",
       "count(*) | from t | order pos:1 asc | limit 5 | offset 1"},
      {"SELECT COUNT(*) FROM t WHERE x = 1 LIMIT 5", "count(*) | from t | where 1 group(s) | limit 5"},
      {"SELECT * FROM t TABLESAMPLE BERNOULLI (50) WHERE a > 1 OR b IN (1, 2)",
       "* | from t | sample BERNOULLI 50000 0 | where 3 group(s)"},
      {"SELECT COUNT(*) AS n FROM t", "items(agg:count(*) AS n) | from t"},
      {"SELECT COUNT(*) FROM t GROUP BY a", "items(agg:count(*)) | from t | group(a)"},
      {"SELECT COUNT(*) FROM t JOIN u ON t.a = u.a", "items(agg:count(*)) | from t | inner u on t.a=u.a"},
      {"SELECT COUNT(*) FILTER (WHERE a > 1) FROM t", "items(agg:count(*) FILTER (WHERE a > 1)) | from t"},
      {"SELECT * FROM t LIMIT 10 OFFSET 5 ROWS", "* | from t | limit 10 | offset 5"},
      {"SELECT * FROM t OFFSET 5 ROW FETCH FIRST 10 ROWS ONLY", "* | from t | limit 10 | offset 5"},
      {"SELECT * FROM t ORDER BY a DESC LIMIT 0", "* | from t | order name:a desc | limit 0"},
      {"SELECT a, b FROM t GROUP BY a, b, a", "cols(a,b) | from t | group(a,b,a)"},
      // A clause written after its place is left to the caller.
      {"SELECT * FROM t LIMIT 1 ORDER BY a", "* | from t | limit 1 <stops at Word(\"ORDER\")>"},
      {"SELECT a b FROM t", kNeedsFrom},
      {"SELECT * FROM t FOR UPDATE", "* | from t | for-update"},
      {"SELECT * FROM t TABLESAMPLE system (10) REPEATABLE (7)", "* | from t | sample SYSTEM 10000 7"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_query(c.sql), c.expected) << c.sql;
}

TEST(SelectStatement, RefusesWithItsSentences) {
  const QueryCase cases[] = {
      {"SELECT 1 FROM t", "syntax error: literal SELECT does not take a FROM clause"},
      {"SELECT a", kNeedsFrom},
      {"SELECT *", kNeedsFrom},
      {"SELECT count(*)", kNeedsFrom},
      {"SELECT 1, a", kNeedsFrom},
      {"SELECT DISTINCT ON a FROM t", "syntax error: expected `(`, got Some(Word(\"a\"))"},
      {"SELECT DISTINCT ON (a b) a FROM t",
       "syntax error: DISTINCT ON takes a list of columns in this release, as DISTINCT ON (a, b)"},
      {"SELECT DISTINCT ON (a",
       "syntax error: DISTINCT ON takes a list of columns in this release, as DISTINCT ON (a, b)"},
      {"SELECT * FROM t LIMIT 10 FETCH FIRST 5 ROWS ONLY",
       "syntax error: a SELECT takes LIMIT or FETCH FIRST, not both: they say the same thing"},
      {"SELECT * FROM t LIMIT -1", "syntax error: expected a non-negative LIMIT, got Some(Sym('-'))"},
      {"SELECT * FROM t LIMIT ALL", "syntax error: expected a non-negative LIMIT, got Some(Word(\"ALL\"))"},
      {"SELECT * FROM t LIMIT ?", "syntax error: expected a non-negative LIMIT, got Some(Placeholder)"},
      {"SELECT * FROM t LIMIT", "syntax error: expected a non-negative LIMIT, got None"},
      {"SELECT * FROM t OFFSET 1.5", "syntax error: expected a non-negative OFFSET, got Some(Num(Decimal(15, 1)))"},
      {"SELECT a FROM t HAVING COUNT(*) > 1", "syntax error: HAVING requires a GROUP BY clause"},
      {"SELECT * FROM t GROUP BY a",
       "syntax error: SELECT * cannot be combined with GROUP BY (list the grouped columns and aggregates)"},
      {"SELECT a FROM t GROUP BY CUBE ()", "syntax error: GROUPING SETS names no column"},
      {"SELECT a FROM t GROUP BY GROUPING SETS (())", "syntax error: GROUPING SETS names no column"},
      {"SELECT * FROM t TABLESAMPLE SYSTEM (10) JOIN u ON t.a = u.a",
       "syntax error: TABLESAMPLE applies to a single-table SELECT in this release, not a JOIN"},
      {"SELECT 1 ORDER BY 1",
       "syntax error: ORDER BY is not supported for a SELECT of literals: there are no rows to order"},
      {"SELECT a FROM t ORDER BY row_number() OVER ()",
       "syntax error: a window function in the query's ORDER BY is not supported; order by a projected column instead"},
      {"SELECT a FROM t GROUP BY a, rank() OVER ()",
       "syntax error: window functions are not allowed in GROUP BY: they are evaluated after WHERE and GROUP BY, so "
       "GROUP BY cannot see their result (use a subquery if you need to filter on one)"},
      {"SELECT a, count(*) FROM t GROUP BY a HAVING sum(b) OVER () > 1",
       "syntax error: window functions are not allowed in HAVING: they are evaluated after WHERE and GROUP BY, so "
       "HAVING cannot see their result (use a subquery if you need to filter on one)"},
      {"SELECT a FROM t GROUP a", "syntax error: expected `by`, got Some(Word(\"a\"))"},
      {"SELECT 1 JOIN u ON u.a = 1", "syntax error: JOIN requires a FROM clause"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_query(c.sql), c.expected) << c.sql;
}

TEST(SelectStatement, LiteralListRewindsPlaceholdersWithTheCursor) {
  const std::vector<SqlValue> params = {SqlValue::from_int(7), SqlValue::from_text("x")};
  EXPECT_EQ(parse_query("SELECT ?, ?", params), "lits(7,'x')");
  // The literal attempt reads `?` then meets `a` and starts over: the first `?`
  // must take the first parameter again, not the second.
  EXPECT_EQ(parse_query("SELECT ?, a FROM t", params), "items(expr:7; col:a) | from t");
  EXPECT_EQ(parse_query("SELECT ? + 1 FROM t", params), "items(expr:7 + 1) | from t");
}

TEST(SelectStatement, CloneSharesNothingWithItsSource) {
  SqlParser p = select_testing::parser_for(
      "SELECT d, sum(x * 2) FILTER (WHERE x > 0) AS s FROM t JOIN u ON t.a = u.a AND t.b > 1 WHERE a = 1 GROUP BY "
      "CUBE (d) HAVING s > 3 ORDER BY d + 1");
  auto parsed = sql_parse_select(p);
  ASSERT_TRUE(parsed) << parsed.error().message();
  Select inner = *parsed;
  Select outer = *parsed;
  outer.filter->disjuncts[0].subqueries.push_back(SubqueryPredicate{"a", SubqueryOp::in(), Box<Select>(inner)});

  Select copy = sql_select_clone(outer);
  ASSERT_EQ(copy, outer);
  // Change every nested part of the copy; the source must keep its values.
  auto& copied_agg = std::get<Aggregate>(std::get<Projection::Items>(copy.projection.kind).items[1].item.item);
  copied_agg.expr = RowExpr::column("y");
  **copied_agg.filter = RowExpr::column("z");
  copy.joins[0].extra[0].left = "changed";
  copy.grouping_sets->front().push_back("e");
  copy.having->agg.column = "w";
  std::get<OrderTarget::Expr>(copy.order_by[0].target.target).expr = RowExpr::column("q");
  copy.filter->disjuncts[0].subqueries[0].subquery->from = "other";
  copy.filter->disjuncts[0].predicates[0].value = SqlValue::from_int(9);
  EXPECT_EQ(select_testing::describe(outer), select_testing::describe(inner));
  EXPECT_EQ(outer.filter->disjuncts[0].subqueries[0].subquery->from, "t");
  EXPECT_NE(copy, outer);
}

TEST(SelectStatement, EachQueryBlockCountsAgainstTheNestingBound) {
  SqlParser p = select_testing::parser_for("SELECT a FROM t");
  // The block and the expressions inside it share one bound.
  for (std::size_t i = 0; i + 4 < kSqlMaxExprDepth; ++i) ASSERT_TRUE(p.enter_nesting());
  EXPECT_TRUE(sql_parse_select(p));
  SqlParser deep = select_testing::parser_for("SELECT a FROM t");
  for (std::size_t i = 0; i < kSqlMaxExprDepth; ++i) ASSERT_TRUE(deep.enter_nesting());
  auto refused = sql_parse_select(deep);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "syntax error: expression is nested too deeply: at most 64 levels of nesting are supported");
}

}  // namespace
}  // namespace quorvyn::sql
