#include <gtest/gtest.h>

#include "select_test_util.h"

namespace quorvyn::sql {
namespace {

using select_testing::parse_query;
using select_testing::QueryCase;

std::string operator_refusal(std::string_view op, std::string_view context) {
  return fmt::format(
      "syntax error: `{0}` cannot be applied to {1} in this release: the expression evaluator works one row at a time "
      "and {1} is computed over many — project it on its own and combine the results in the caller",
      op, context);
}

std::string duplicate_refusal(std::string_view name) {
  return fmt::format(
      "syntax error: duplicate output column `{}` in the SELECT list: two columns with the same name cannot be told "
      "apart by name — give one of them a different `AS` alias",
      name);
}

TEST(SelectItems, ReadColumnsExpressionsAggregatesAndWindowCalls) {
  const QueryCase cases[] = {
      {"SELECT row_number() OVER (ORDER BY a) AS rn FROM t",
       "items(win:row_number() order(name:a asc) AS rn) | from t"},
      {"SELECT Dense_Rank() OVER (PARTITION BY d ORDER BY s DESC) FROM t",
       "items(win:dense_rank() partition(d) order(name:s desc)) | from t"},
      {"SELECT SUM(a) OVER (PARTITION BY b) FROM t", "items(win:sum(a) partition(b)) | from t"},
      {"SELECT count(*) OVER () FROM t", "items(win:count(*)) | from t"},
      {"SELECT count(x) FILTER (WHERE x > 0) OVER () AS c FROM t", "items(win:count(x) filter(x > 0) AS c) | from t"},
      {"SELECT lag FROM t", "cols(lag) | from t"},
      {"SELECT t.a, u.a FROM t, u", "cols(t.a,u.a) | from t | inner u"},
      {"SELECT a + 1, upper(b), t.c FROM t", "items(expr:a + 1; expr:upper(b); col:t.c) | from t"},
      {"SELECT a AS total FROM t", "items(col:a AS total) | from t"},
      {"SELECT a AS \"from\" FROM t", "items(col:a AS from) | from t"},
      {"SELECT COUNT(*) AS n, COUNT(*) AS m FROM t", "items(agg:count(*) AS n; agg:count(*) AS m) | from t"},
      {"SELECT count(DISTINCT a), sum(b * 2) FROM t", "items(agg:count(DISTINCT a); agg:sum(b * 2)) | from t"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_query(c.sql), c.expected) << c.sql;
}

TEST(SelectItems, RefuseUnsupportedWindowFormsOperatorsAndDuplicateNames) {
  const std::string cases[][2] = {
      {"SELECT RANK(a) OVER () FROM t", "syntax error: rank() takes no arguments"},
      {"SELECT ROW_NUMBER() FROM t", "syntax error: row_number() is a window function and requires an OVER clause"},
      {"SELECT DENSE_RANK() OVER (ORDER BY a ROWS BETWEEN 1 PRECEDING AND CURRENT ROW) FROM t",
       "syntax error: dense_rank() does not accept a window frame: a ranking function is defined by the window ORDER "
       "BY, not by a frame"},
      {"SELECT lag(a) OVER (ORDER BY b) FROM t",
       "syntax error: the window function LAG is not supported; this engine implements ROW_NUMBER, RANK, DENSE_RANK "
       "and COUNT/SUM/AVG/MIN/MAX over a window"},
      {"SELECT a, percent_rank() OVER () FROM t",
       "syntax error: the window function PERCENT_RANK is not supported; this engine implements ROW_NUMBER, RANK, "
       "DENSE_RANK and COUNT/SUM/AVG/MIN/MAX over a window"},
      {"SELECT COUNT(DISTINCT a) OVER () FROM t",
       "syntax error: COUNT(DISTINCT ...) OVER (...) is not supported: a window aggregate is accumulated over a moving "
       "frame, and a distinct count cannot be maintained that way — compute the distinct count with GROUP BY "
       "instead"},
      {"SELECT SUM(DISTINCT a) OVER () FROM t",
       "syntax error: SUM(DISTINCT ...) is not supported in this release: only COUNT takes DISTINCT here. For SUM and "
       "AVG it changes the answer and this engine has no de-duplicating accumulator for them; for MIN and MAX it "
       "changes nothing, and accepting a keyword that does nothing invites the belief that it did something"},
      {"SELECT COUNT(*) + 1 FROM t", operator_refusal("+", "an aggregate")},
      {"SELECT sum(a) - 1 FROM t", operator_refusal("-", "an aggregate")},
      {"SELECT max(a) || 'x' FROM t", operator_refusal("||", "an aggregate")},
      {"SELECT ROW_NUMBER() OVER () * 2 FROM t", operator_refusal("*", "a window function")},
      {"SELECT sum(a) OVER () / 2 FROM t", operator_refusal("/", "a window function")},
      {"SELECT a AS from FROM t", "syntax error: expected an alias after `AS`, got the keyword `from`"},
      {"SELECT a AS Where FROM t", "syntax error: expected an alias after `AS`, got the keyword `Where`"},
      {"SELECT a AS 5 FROM t", "syntax error: expected identifier, got Some(Int(5))"},
      {"SELECT a, A FROM t", duplicate_refusal("A")},
      {"SELECT a, b AS a FROM t", duplicate_refusal("a")},
      {"SELECT COUNT(*), COUNT(*) FROM t", duplicate_refusal("count(*)")},
      {"SELECT a + 1, A + 1 FROM t", duplicate_refusal("A + 1")},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_query(c[0]), c[1]) << c[0];
}

}  // namespace
}  // namespace quorvyn::sql
