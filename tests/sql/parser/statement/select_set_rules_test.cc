#include <gtest/gtest.h>

#include "base/ascii_text.h"
#include "select_test_util.h"
#include "sql/parser/statement/select/select_rules.h"

namespace quorvyn::sql {
namespace {

using select_testing::parse_query;
using select_testing::QueryCase;

std::string branch_refusal(std::string_view clause, int branch) {
  return fmt::format(
      "syntax error: {} cannot be written on branch {} of a UNION: it orders and truncates the whole result, so it "
      "belongs after the last branch. Wrap the branch in a view if it really has to be limited on its own",
      clause, branch);
}

std::string distinct_refusal(std::string_view obstacle) {
  return fmt::format(
      "syntax error: DISTINCT cannot be combined with {} in this release: compute the rows in a subquery and apply "
      "DISTINCT to that, or drop DISTINCT where it is already implied",
      obstacle);
}

std::string for_update_refusal(std::string_view obstacle) {
  return fmt::format(
      "syntax error: FOR UPDATE cannot be combined with {}: a row lock names one stored row by its primary key, and "
      "this statement's rows are not stored rows. Lock the base rows in a plain `SELECT <columns> FROM <table> WHERE "
      "... FOR UPDATE` first, then compute from them",
      obstacle);
}

const std::string kDistinctOnMismatch =
    "syntax error: SELECT DISTINCT ON expressions must match the leading ORDER BY columns: the ordering decides which "
    "row of each key is first";

TEST(SetQueries, KeepBranchesFlatAndTakeTheTrailingClauses) {
  const QueryCase cases[] = {
      {"SELECT a FROM t UNION SELECT a FROM u", "[cols(a) | from t] UNION [cols(a) | from u]"},
      {"SELECT a FROM t UNION DISTINCT SELECT a FROM u", "[cols(a) | from t] UNION [cols(a) | from u]"},
      {"SELECT a FROM t union all SELECT a FROM u", "[cols(a) | from t] UNION ALL [cols(a) | from u]"},
      {"SELECT a FROM t UNION SELECT a FROM u INTERSECT SELECT a FROM v",
       "[cols(a) | from t] UNION [cols(a) | from u] INTERSECT [cols(a) | from v]"},
      {"SELECT a FROM t INTERSECT DISTINCT SELECT a FROM u EXCEPT SELECT a FROM v",
       "[cols(a) | from t] INTERSECT [cols(a) | from u] EXCEPT [cols(a) | from v]"},
      {"SELECT a FROM t UNION SELECT a FROM u ORDER BY a LIMIT 5 OFFSET 2",
       "[cols(a) | from t] UNION [cols(a) | from u] | order name:a asc | limit 5 | offset 2"},
      {"SELECT a FROM t UNION SELECT a FROM u FETCH FIRST 3 ROWS ONLY",
       "[cols(a) | from t] UNION [cols(a) | from u] | limit 3"},
      {"SELECT a FROM t ORDER BY a LIMIT 3 OFFSET 1", "cols(a) | from t | order name:a asc | limit 3 | offset 1"},
      {"SELECT 1 UNION SELECT 2", "[lits(1)] UNION [lits(2)]"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_query(c.sql), c.expected) << c.sql;
}

TEST(SetQueries, RefuseMultisetFormsClausesOnInnerBranchesAndLocks) {
  const std::string cases[][2] = {
      {"SELECT a FROM t EXCEPT ALL SELECT a FROM u",
       "syntax error: EXCEPT ALL is not supported: it is a multiset operation that keeps duplicate rows by count, "
       "which is a different operation from EXCEPT rather than an option on it. Write EXCEPT (or EXCEPT DISTINCT) for "
       "the set form"},
      {"SELECT a FROM t intersect all SELECT a FROM u",
       "syntax error: INTERSECT ALL is not supported: it is a multiset operation that keeps duplicate rows by count, "
       "which is a different operation from INTERSECT rather than an option on it. Write INTERSECT (or INTERSECT "
       "DISTINCT) for the set form"},
      {"SELECT a FROM t LIMIT 3 UNION SELECT a FROM u", branch_refusal("LIMIT", 1)},
      {"SELECT a FROM t ORDER BY a LIMIT 3 UNION SELECT a FROM u", branch_refusal("ORDER BY", 1)},
      {"SELECT a FROM t UNION SELECT a FROM u OFFSET 2 EXCEPT SELECT a FROM v", branch_refusal("OFFSET", 2)},
      {"SELECT a FROM t FETCH FIRST 1 ROW ONLY INTERSECT SELECT a FROM u", branch_refusal("LIMIT", 1)},
      // Every branch is read before any branch is checked.
      {"SELECT a FROM t LIMIT 3 UNION SELECT a FROM u LIMIT x",
       "syntax error: expected a non-negative LIMIT, got Some(Word(\"x\"))"},
      {"SELECT a FROM t UNION SELECT a FROM u FOR UPDATE",
       "syntax error: SELECT ... FOR UPDATE cannot be a branch of a UNION: a row lock names one stored row by its "
       "primary key, and a combined result's rows are not stored rows"},
      {"SELECT a FROM t FOR UPDATE UNION SELECT a FROM u",
       "syntax error: SELECT ... FOR UPDATE cannot be a branch of a UNION: a row lock names one stored row by its "
       "primary key, and a combined result's rows are not stored rows"},
      {"SELECT a FROM t UNION", "syntax error: expected `select`, got None"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_query(c[0]), c[1]) << c[0];
}

TEST(SetQueries, GuardRefusesASetOperatorAtASingleQueryPosition) {
  for (std::string_view word : {"union", "Union", "UNION", "except", "INTERSECT"}) {
    SqlParser p = select_testing::parser_for(std::string(word) + " SELECT 1");
    auto st = sql_refuse_set_operation_here(p);
    ASSERT_FALSE(st) << word;
    EXPECT_EQ(st.error().message(),
              fmt::format("syntax error: {} cannot be written here: a set operation combines two whole results, and "
                          "this position reads a single query (a subquery is evaluated once into a value set, a view "
                          "body is stored as one SELECT, an INSERT source is materialized once). Write the set query "
                          "as the whole statement, or combine the branches in the caller",
                          base::ascii_upper(word)));
    EXPECT_EQ(p.cursor(), 0U);
  }
  EXPECT_TRUE(sql_refuse_set_operation_here(select_testing::parser_for(")")));
  EXPECT_TRUE(sql_refuse_set_operation_here(select_testing::parser_for("")));
}

TEST(SelectRules, DistinctAndForUpdateNameTheFirstObstacle) {
  const std::string cases[][2] = {
      {"SELECT DISTINCT a FROM t", "distinct | cols(a) | from t"},
      {"SELECT DISTINCT * FROM t", "distinct | * | from t"},
      {"SELECT DISTINCT a, count(*) FROM t GROUP BY a", distinct_refusal("GROUP BY")},
      {"SELECT DISTINCT count(*) FROM t", distinct_refusal("an aggregate")},
      {"SELECT DISTINCT a FROM t JOIN u ON t.a = u.a", distinct_refusal("a JOIN")},
      {"SELECT DISTINCT 1, 2", distinct_refusal("a literal SELECT")},
      {"SELECT DISTINCT a, row_number() OVER (ORDER BY a) FROM t", distinct_refusal("a window function")},
      {"SELECT DISTINCT row_number() OVER (), sum(a) FROM t", distinct_refusal("an aggregate")},
      {"SELECT DISTINCT a + 1 FROM t JOIN u ON t.a = u.a", distinct_refusal("a JOIN")},
      {"SELECT a FROM t GROUP BY a HAVING count(*) > 1 FOR UPDATE", for_update_refusal("GROUP BY")},
      {"SELECT DISTINCT a FROM t FOR UPDATE", for_update_refusal("DISTINCT")},
      {"SELECT count(*) FROM t FOR UPDATE", for_update_refusal("an aggregate")},
      {"SELECT a, sum(b) OVER () FROM t FOR UPDATE", for_update_refusal("a window function")},
      {"SELECT a AS x FROM t JOIN u ON t.a = u.a FOR UPDATE", for_update_refusal("a JOIN")},
      {"SELECT * FROM t, u FOR UPDATE", for_update_refusal("a JOIN")},
      {"SELECT 1 FOR UPDATE", for_update_refusal("a literal SELECT")},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_query(c[0]), c[1]) << c[0];
}

TEST(SelectRules, DistinctOnMatchesTheLeadingOrderByColumns) {
  const std::string cases[][2] = {
      {"SELECT DISTINCT ON (a) a, b FROM t ORDER BY a, b",
       "distinct-on(a) | cols(a,b) | from t | order name:a asc, name:b asc"},
      {"SELECT DISTINCT ON (a) a, b FROM t ORDER BY t.a, b",
       "distinct-on(a) | cols(a,b) | from t | order name:t.a asc, name:b asc"},
      {"SELECT DISTINCT ON (a, b) a, b FROM t ORDER BY b, a, c",
       "distinct-on(a,b) | cols(a,b) | from t | order name:b asc, name:a asc, name:c asc"},
      {"SELECT DISTINCT ON (a) a, b FROM t", "distinct-on(a) | cols(a,b) | from t"},
      {"SELECT DISTINCT ON (a) a, b FROM t ORDER BY b, a", kDistinctOnMismatch},
      {"SELECT DISTINCT ON (a) a FROM t ORDER BY A", kDistinctOnMismatch},
      {"SELECT DISTINCT ON (a) a FROM t ORDER BY 1", kDistinctOnMismatch},
      {"SELECT DISTINCT ON (a, b) a, b FROM t ORDER BY a", kDistinctOnMismatch},
      {"SELECT DISTINCT ON (a) a FROM t FOR UPDATE",
       "syntax error: DISTINCT ON cannot be combined with FOR UPDATE: an output row stands for a group of stored rows"},
      {"SELECT DISTINCT ON (a) a, sum(b) FROM t GROUP BY a",
       "syntax error: DISTINCT ON cannot be combined with GROUP BY, an aggregate, a window function, a JOIN or a "
       "literal SELECT in this release"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_query(c[0]), c[1]) << c[0];
}

TEST(SelectRules, ForUpdateIsRefusedWhereASelectIsEmbedded) {
  EXPECT_TRUE(sql_refuse_for_update_in(false, "a stored view body"));
  EXPECT_EQ(sql_refuse_for_update_in(true, "a stored view body").error().message(),
            "syntax error: FOR UPDATE cannot be used in a stored view body: the rows would not be locked for the "
            "calling transaction, so the clause would parse and do nothing. Write the locking SELECT as a statement "
            "of its own inside the transaction");
}

}  // namespace
}  // namespace quorvyn::sql
