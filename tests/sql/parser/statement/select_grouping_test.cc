#include <gtest/gtest.h>

#include "select_test_util.h"
#include "sql/parser/statement/select/grouping.h"

namespace quorvyn::sql {
namespace {

using select_testing::parse_query;
using select_testing::QueryCase;

const std::string kSingleComparison =
    "syntax error: HAVING supports a single aggregate comparison, e.g. HAVING COUNT(*) > 2";

TEST(SelectGrouping, ExpandsCubeRollupAndGroupingSets) {
  const QueryCase cases[] = {
      {"SELECT a, b FROM t GROUP BY CUBE (a, b)", "cols(a,b) | from t | group(a,b) | sets(a,b)(a)(b)()"},
      {"SELECT a FROM t GROUP BY cube (a, b, c)",
       "cols(a) | from t | group(a,b,c) | sets(a,b,c)(a,b)(a,c)(a)(b,c)(b)(c)()"},
      {"SELECT a FROM t GROUP BY ROLLUP (a, b, c)", "cols(a) | from t | group(a,b,c) | sets(a,b,c)(a,b)(a)()"},
      {"SELECT a FROM t GROUP BY GROUPING SETS ((a, b), (c), ())", "cols(a) | from t | group(a,b,c) | sets(a,b)(c)()"},
      {"SELECT a FROM t GROUP BY GROUPING SETS ((b), (a, b))", "cols(a) | from t | group(b,a) | sets(b)(a,b)"},
      {"SELECT a FROM t GROUP BY CUBE (a, a)", "cols(a) | from t | group(a) | sets(a,a)(a)(a)()"},
      {"SELECT a FROM t GROUP BY CUBE (t.a, b) ORDER BY a",
       "cols(a) | from t | group(t.a,b) | sets(t.a,b)(t.a)(b)() | order name:a asc"},
      // CUBE after a plain column is a column named cube; `(` is left for the caller.
      {"SELECT a FROM t GROUP BY a, CUBE (b)", "cols(a) | from t | group(a,CUBE) <stops at Sym('(')>"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_query(c.sql), c.expected) << c.sql;
}

TEST(SelectGrouping, CubeStopsAtEightColumns) {
  SqlParser eight = select_testing::parser_for("CUBE (a, b, c, d, e, f, g, h)");
  auto sets = sql_parse_grouping_sets(eight);
  ASSERT_TRUE(sets && *sets);
  ASSERT_EQ((*sets)->size(), 256U);
  EXPECT_EQ((*sets)->front().size(), 8U);
  EXPECT_EQ((*sets)->at(1), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));
  EXPECT_TRUE((*sets)->back().empty());
  EXPECT_EQ(parse_query("SELECT a FROM t GROUP BY CUBE (a, b, c, d, e, f, g, h, i)"),
            "syntax error: CUBE takes at most 8 columns: it groups by every subset of them");
  SqlParser plain = select_testing::parser_for("a, b");
  auto none = sql_parse_grouping_sets(plain);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  EXPECT_EQ(plain.cursor(), 0U);
}

TEST(SelectGrouping, RefusesMalformedGroupingForms) {
  const std::string cases[][2] = {
      {"SELECT a FROM t GROUP BY CUBE (a), b",
       "syntax error: ROLLUP, CUBE and GROUPING SETS stand alone in GROUP BY in this release"},
      {"SELECT a FROM t GROUP BY ROLLUP ()", "syntax error: GROUPING SETS names no column"},
      {"SELECT a FROM t GROUP BY cube", "syntax error: expected `(`, got None"},
      {"SELECT a FROM t GROUP BY GROUPING SETS (a, b)", "syntax error: expected `(`, got Some(Word(\"a\"))"},
      {"SELECT a FROM t GROUP BY GROUPING (a)", "syntax error: expected `sets`, got Some(Sym('('))"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_query(c[0]), c[1]) << c[0];
}

TEST(SelectHaving, ChainsComparisonsAndResolvesAliases) {
  const QueryCase cases[] = {
      {"SELECT a FROM t GROUP BY a HAVING COUNT(*) > 2 AND SUM(x) < 10 OR MAX(y) = 1",
       "cols(a) | from t | group(a) | having count(*) > 2 AND sum(x) < 10 OR max(y) = 1"},
      {"SELECT dept, COUNT(*) AS n FROM t GROUP BY dept HAVING N > 5",
       "items(col:dept; agg:count(*) AS n) | from t | group(dept) | having count(*) > 5"},
      {"SELECT d, sum(s) AS total FROM t GROUP BY d HAVING total >= 10.5 ORDER BY d",
       "items(col:d; agg:sum(s) AS total) | from t | group(d) | having sum(s) >= 10.5 | order name:d asc"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_query(c.sql), c.expected) << c.sql;
  EXPECT_EQ(parse_query("SELECT a FROM t GROUP BY a HAVING COUNT(*) > ?", {SqlValue::from_int(3)}),
            "cols(a) | from t | group(a) | having count(*) > 3");
}

TEST(SelectHaving, RefusesWhatIsNotOneAggregateComparison) {
  const std::string cases[][2] = {
      {"SELECT dept AS d, COUNT(*) FROM t GROUP BY dept HAVING d = 'x'",
       "syntax error: HAVING `d` is not supported: `d` names a non-aggregate item in the SELECT list, and HAVING "
       "compares one aggregate over each group — filter a plain column in WHERE, which runs before the rows are "
       "grouped"},
      {"SELECT dept, COUNT(*) FROM t GROUP BY dept HAVING dept = 'x'",
       "syntax error: HAVING `dept` is not supported: `dept` is not an aggregate call and no SELECT item is named "
       "`dept` — write the aggregate (e.g. HAVING COUNT(*) > 2) or give it that name in the SELECT list with AS"},
      {"SELECT dept FROM t GROUP BY dept HAVING n > 1",
       "syntax error: HAVING `n` is not supported: `n` is not an aggregate call and no SELECT item is named `n` — "
       "write the aggregate (e.g. HAVING COUNT(*) > 2) or give it that name in the SELECT list with AS"},
      {"SELECT a FROM t GROUP BY a HAVING x", kSingleComparison},
      {"SELECT a FROM t GROUP BY a HAVING (COUNT(*) > 2)", kSingleComparison},
      {"SELECT a FROM t GROUP BY a HAVING COUNT(*) > 2 AND 1 = 1", kSingleComparison},
      {"SELECT a FROM t GROUP BY a HAVING COUNT(*) BETWEEN 1 AND 5",
       "syntax error: expected a comparison operator in HAVING, got Some(Word(\"BETWEEN\"))"},
      {"SELECT a FROM t GROUP BY a HAVING COUNT(*)",
       "syntax error: expected a comparison operator in HAVING, got None"},
      {"SELECT a FROM t GROUP BY a HAVING COUNT(*) > b", "syntax error: expected a value, got identifier `b`"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_query(c[0]), c[1]) << c[0];
}

}  // namespace
}  // namespace quorvyn::sql
