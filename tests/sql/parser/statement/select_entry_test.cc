// SELECT and set queries through the statement entry, as clients send them.
#include <gtest/gtest.h>

#include "select_test_util.h"
#include "sql/parser/entry.h"

namespace quorvyn::sql {
namespace {

std::string statement_error(std::string_view text) {
  auto st = sql_parse_statement_plain(text);
  return st ? std::string("parsed") : st.error().message();
}

std::string nested_in_subqueries(std::size_t depth) {
  std::string sql = "SELECT a FROM t0";
  for (std::size_t i = 1; i <= depth; ++i) sql = fmt::format("SELECT a FROM t{} WHERE a IN ({})", i, sql);
  return sql;
}

TEST(SelectEntry, StatementsCarryTheQueryOrItsRefusal) {
  const std::string cases[][2] = {
      {"SELECT 1 FROM t", "syntax error: literal SELECT does not take a FROM clause"},
      {"SELECT RANK(a) OVER () FROM t", "syntax error: rank() takes no arguments"},
      {"SELECT a FROM t GROUP BY CUBE (a, b, c);", "parsed"},
      {"SELECT a FROM t UNION ALL SELECT a FROM u ORDER BY a LIMIT 1", "parsed"},
      {"SELECT a FROM t LIMIT 1 ORDER BY a", "syntax error: unexpected trailing token Word(\"ORDER\")"},
      {"SELECT a FROM t WHERE a IN (SELECT a FROM u UNION SELECT a FROM v)",
       "syntax error: UNION cannot be written here: a set operation combines two whole results, and this position "
       "reads a single query (a subquery is evaluated once into a value set, a view body is stored as one SELECT, an "
       "INSERT source is materialized once). Write the set query as the whole statement, or combine the branches in "
       "the caller"},
  };
  for (const auto& c : cases) EXPECT_EQ(statement_error(c[0]), c[1]) << c[0];

  auto set = sql_parse_statement_plain("SELECT a FROM t EXCEPT SELECT a FROM u ORDER BY a");
  ASSERT_TRUE(set) << set.error().message();
  const auto* q = std::get_if<SetQuery>(&set->stmt);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(select_testing::describe(*q), "[cols(a) | from t] EXCEPT [cols(a) | from u] | order name:a asc");
}

TEST(SelectEntry, NestedSubqueriesStopAtTheDepthBoundWithoutExhaustingTheStack) {
  EXPECT_EQ(statement_error(nested_in_subqueries(8)), "parsed");
  EXPECT_EQ(statement_error(nested_in_subqueries(200)),
            "syntax error: expression is nested too deeply: at most 64 levels of nesting are supported");
}

}  // namespace
}  // namespace quorvyn::sql
