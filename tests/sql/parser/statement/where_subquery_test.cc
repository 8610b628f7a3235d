#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "sql/parser/statement/where_test_util.h"

namespace quorvyn::sql {
namespace {

using testing::parse_where_text;
using testing::where_result;

struct SubqueryCase {
  const char* sql;
  const char* want;
};

TEST(WhereSubqueryTest, PredicateForms) {
  const SubqueryCase cases[] = {
      {"WHERE a IN (SELECT b FROM t)", "[{a In}]"},
      {"WHERE t.a NOT IN (SELECT b FROM t)", "[{t.a NotIn}]"},
      {"WHERE a >= (SELECT max(b) FROM t)", "[{a Compare(Gte)}]"},
      {"WHERE a <> ALL (SELECT b FROM t)", "[{a All(Neq)}]"},
      {"WHERE a = SOME (SELECT b FROM t)", "[{a Any(Eq)}]"},
      {"WHERE a < ANY (SELECT b FROM t)", "[{a Any(Lt)}]"},
      {"WHERE x = 1 AND a IN (SELECT b FROM t) AND c NOT IN (SELECT d FROM u)", "[x Eq 1, {a In}, {c NotIn}]"},
      {"WHERE EXISTS (SELECT 1 FROM u WHERE u.k = t.c)", "[{t.c In}]"},
      {"WHERE NOT EXISTS (SELECT 1 FROM u WHERE t.c = u.k)", "[{t.c NotExists}]"},
  };
  for (const auto& c : cases) EXPECT_EQ(where_result(c.sql), c.want) << c.sql;
}

TEST(WhereSubqueryTest, Refusals) {
  const std::string correlation =
      "syntax error: an EXISTS subquery is correlated by one equality with the outer query, as EXISTS (SELECT 1 FROM "
      "u WHERE u.k = t.c); qualify the outer column";
  const std::string conjunction = "syntax error: an EXISTS subquery's WHERE is a conjunction (no OR) in this release";
  const std::string with_or =
      "syntax error: a subquery predicate (IN / NOT IN / a comparison against a SELECT) cannot be combined with OR in "
      "this release: the subquery is evaluated once for the whole statement, so its value set cannot be attached to "
      "one branch of an OR — write the branches as separate statements, or move the subquery so it applies to every "
      "branch";
  auto for_update = [](const char* where) {
    return std::string("syntax error: FOR UPDATE cannot be used in ") + where +
           ": the rows would not be locked for the calling transaction, so the clause would parse and do nothing. "
           "Write the locking SELECT as a statement of its own inside the transaction";
  };
  const std::pair<const char*, std::string> cases[] = {
      {"WHERE a IN (SELECT b FROM t FOR UPDATE)", for_update("a WHERE subquery")},
      {"WHERE EXISTS (SELECT 1 FROM u WHERE u.k = t.c FOR UPDATE)", for_update("an EXISTS subquery")},
      {"WHERE x = 1 OR a IN (SELECT b FROM t)", with_or},
      {"WHERE a IN (1, 2) AND b IN (SELECT c FROM t)", with_or},
      {"WHERE EXISTS (SELECT 1 FROM u)", correlation},
      {"WHERE EXISTS (SELECT 1 FROM u WHERE u.k = u.j)", correlation},
      {"WHERE EXISTS (SELECT 1 FROM u WHERE t.a = t.b)", correlation},
      {"WHERE EXISTS (SELECT 1 FROM u WHERE u.k = 5)", correlation},
      {"WHERE EXISTS (SELECT 1 FROM u WHERE u.k = t.c AND u.j = t.d)",
       "syntax error: an EXISTS subquery correlates on one column pair in this release"},
      {"WHERE EXISTS (SELECT 1 FROM u WHERE u.k = t.c OR u.j = 1)", conjunction},
      {"WHERE EXISTS (SELECT 1 FROM u WHERE u.k = t.c AND u.x IN (1, 2))", conjunction},
      {"WHERE EXISTS (SELECT 1)", "syntax error: an EXISTS subquery reads a table"},
      {"WHERE a IN (SELECT b FROM t", "syntax error: expected `)`, got None"},
  };
  for (const auto& [sql, want] : cases) EXPECT_EQ(where_result(sql), "ERR: " + want) << sql;

  // A set operation after the nested SELECT is refused by the set-operation guard.
  auto set_op = parse_where_text("WHERE a IN (SELECT b FROM t UNION SELECT c FROM u)");
  ASSERT_FALSE(set_op);
  EXPECT_NE(set_op.error().message().find("UNION"), std::string::npos) << set_op.error().message();
}

const Select& only_subquery(const WhereClause& w) { return *w.disjuncts.at(0).subqueries.at(0).subquery; }

std::vector<std::string> projected_columns(const Select& s) {
  const auto* cols = std::get_if<Projection::Columns>(&s.projection.kind);
  return cols ? cols->names : std::vector<std::string>{"<not a column list>"};
}

TEST(WhereSubqueryTest, ExistsRewriteSelectsTheInnerColumn) {
  {
    auto w = parse_where_text("WHERE EXISTS (SELECT * FROM u WHERE u.k = t.c)");
    ASSERT_TRUE(w) << w.error().message();
    const Select& s = only_subquery(*w);
    EXPECT_EQ(projected_columns(s), std::vector<std::string>{"u.k"});
    EXPECT_FALSE(s.filter.has_value());
  }
  {
    // The other predicates stay, in order; the pair may be written either way round.
    auto w = parse_where_text("WHERE EXISTS (SELECT 1, 2 FROM u WHERE u.x > 0 AND t.c = u.k AND u.y = 'a')");
    ASSERT_TRUE(w) << w.error().message();
    EXPECT_EQ(w->disjuncts[0].subqueries[0].column, "t.c");
    const Select& s = only_subquery(*w);
    EXPECT_EQ(projected_columns(s), std::vector<std::string>{"u.k"});
    ASSERT_TRUE(s.filter.has_value());
    EXPECT_EQ(testing::where_text(*s.filter), "[u.x Gt 0, u.y Eq 'a']");
  }
  {
    // The alias names the subquery; the table name no longer qualifies an inner column.
    auto w = parse_where_text("WHERE EXISTS (SELECT 1 FROM orders o WHERE o.cust = c.id)");
    ASSERT_TRUE(w) << w.error().message();
    EXPECT_EQ(w->disjuncts[0].subqueries[0].column, "c.id");
    EXPECT_EQ(projected_columns(only_subquery(*w)), std::vector<std::string>{"o.cust"});
    EXPECT_EQ(where_result("WHERE EXISTS (SELECT 1 FROM orders o WHERE orders.cust = c.id)"),
              "ERR: syntax error: an EXISTS subquery is correlated by one equality with the outer query, as EXISTS "
              "(SELECT 1 FROM u WHERE u.k = t.c); qualify the outer column");
  }
  {
    // An unqualified column is inner.
    auto w = parse_where_text("WHERE EXISTS (SELECT 1 FROM u WHERE k = t.c)");
    ASSERT_TRUE(w) << w.error().message();
    EXPECT_EQ(w->disjuncts[0].subqueries[0].column, "t.c");
    EXPECT_EQ(projected_columns(only_subquery(*w)), std::vector<std::string>{"k"});
  }
}

TEST(WhereSubqueryTest, ProductCopiesTheSubqueryIntoEveryGroupDeeply) {
  // Only reachable through a parenthesized group that keeps one disjunct.
  auto w = parse_where_text("WHERE a IN (SELECT b FROM t WHERE b > 1) AND (c = 1)");
  ASSERT_TRUE(w) << w.error().message();
  EXPECT_EQ(testing::where_text(*w), "[c Eq 1, {a In}]");
  const Select& s = only_subquery(*w);
  EXPECT_EQ(s.from, std::optional<std::string>("t"));
  ASSERT_TRUE(s.filter.has_value());
  EXPECT_EQ(testing::where_text(*s.filter), "[b Gt 1]");
}

TEST(WhereSubqueryTest, DeeplyNestedSubqueriesAreRefused) {
  std::string sql = "WHERE a IN (";
  std::string tail = ")";
  for (int i = 0; i < 200; ++i) {
    sql += "SELECT b FROM t WHERE a IN (";
    tail += ")";
  }
  sql += "SELECT b FROM t" + tail;
  auto w = parse_where_text(sql);
  ASSERT_FALSE(w);
  EXPECT_NE(w.error().message().find("nested too deeply"), std::string::npos) << w.error().message();
}

}  // namespace
}  // namespace quorvyn::sql
