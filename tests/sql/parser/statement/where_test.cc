#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/parser/statement/where_test_util.h"

namespace quorvyn::sql {
namespace {

using testing::parse_where_text;
using testing::where_result;

struct WhereCase {
  const char* sql;
  const char* want;
};

TEST(WhereClauseTest, AcceptedConditionsInNormalForm) {
  const WhereCase cases[] = {
      {"WHERE a = 1", "[a Eq 1]"},
      {"where t.a <> 'x'", "[t.a Neq 'x']"},
      {"WHERE a IN (1, 2, 3) AND b IN (4, 5)",
       "[a Eq 1, b Eq 4] [a Eq 1, b Eq 5] [a Eq 2, b Eq 4] [a Eq 2, b Eq 5] [a Eq 3, b Eq 4] [a Eq 3, b Eq 5]"},
      {"WHERE (a = 1 OR b = 2) AND (c = 3 OR d = 4)",
       "[a Eq 1, c Eq 3] [a Eq 1, d Eq 4] [b Eq 2, c Eq 3] [b Eq 2, d Eq 4]"},
      {"WHERE a = 1 AND (b = 2 OR c = 3)", "[a Eq 1, b Eq 2] [a Eq 1, c Eq 3]"},
      {"WHERE a = 1 OR b = 2 AND c = 3", "[a Eq 1] [b Eq 2, c Eq 3]"},
      {"WHERE a NOT IN (1, 2)", "[a Neq 1, a Neq 2]"},
      {"WHERE a IN (1, 1)", "[a Eq 1] [a Eq 1]"},
      {"WHERE a BETWEEN 1 AND 5", "[a Gte 1, a Lte 5]"},
      {"WHERE a NOT BETWEEN 1 AND 5", "[a Lt 1] [a Gt 5]"},
      {"WHERE a IS NULL", "[a IsNull NULL]"},
      {"WHERE a IS NOT NULL AND b LIKE 'x%'", "[a IsNotNull NULL, b Like 'x%']"},
      {"WHERE a ILIKE 'x' AND b ~ '^a' AND c ~* 'b'", "[a ILike 'x', b Regex '^a', c RegexCi 'b']"},
      {"WHERE a IS DISTINCT FROM 5", "[a Neq 5] [a IsNull NULL]"},
      {"WHERE a IS DISTINCT FROM NULL", "[a IsNotNull NULL]"},
      {"WHERE a IS NOT DISTINCT FROM NULL", "[a IsNull NULL]"},
      {"WHERE a IS NOT DISTINCT FROM 3", "[a Eq 3]"},
      {"WHERE a IS TRUE", "[a Eq TRUE]"},
      {"WHERE a IS NOT FALSE", "[a Neq FALSE] [a IsNull NULL]"},
      {"WHERE a IS UNKNOWN", "[a IsNull NULL]"},
      {"WHERE a IS NOT UNKNOWN", "[a IsNotNull NULL]"},
      {"WHERE a = b", "[expr:a = b Eq TRUE]"},
      {"WHERE a > b + 1", "[expr:a > b + 1 Eq TRUE]"},
      {"WHERE lower(name) = 'x'", "[expr:lower(name) Eq 'x']"},
      {"WHERE regexp_like(name, '^a')", "[expr:regexp_like(name, '^a') Eq TRUE]"},
      {"WHERE a + 1 > 2", "[expr:a + 1 Gt 2]"},
      {"WHERE a * 2 IN (2, 4)", "[expr:a * 2 Eq 2] [expr:a * 2 Eq 4]"},
      {"WHERE a - 1 NOT IN (2, 4)", "[expr:a - 1 Neq 2, expr:a - 1 Neq 4]"},
      {"WHERE a || 'x' BETWEEN 'a' AND 'b'", "[expr:a || 'x' Gte 'a', expr:a || 'x' Lte 'b']"},
      {"WHERE lower(a) IS NOT NULL", "[expr:lower(a) IsNotNull NULL]"},
      {"WHERE upper(a) = lower(b)", "[expr:upper(a) = lower(b) Eq TRUE]"},
      {"WHERE 5 = ANY(tags)", "[expr:array_position(tags, 5) IsNotNull NULL]"},
      {"WHERE x <> ALL(tags)", "[expr:array_position(tags, x) IsNull NULL]"},
      {"WHERE x = ANY (1, 2)", "[x Eq 1] [x Eq 2]"},
      {"WHERE x = SOME (1, 2)", "[x Eq 1] [x Eq 2]"},
      {"WHERE x > ALL (1, 2)", "[x Gt 1, x Gt 2]"},
      {"WHERE ((a = 1))", "[a Eq 1]"},
      {"WHERE a + 1", "[expr:a + 1 Eq TRUE]"},
  };
  for (const auto& c : cases) EXPECT_EQ(where_result(c.sql), c.want) << c.sql;
}

TEST(WhereClauseTest, RefusalsWithTheirTexts) {
  const WhereCase cases[] = {
      {"WHERE NOT (a = 1)",
       "syntax error: NOT over a parenthesized group is not supported in WHERE: this clause is stored in disjunctive "
       "normal form, so the negation would have to be pushed into every predicate inside it (De Morgan, plus "
       "flipping each operator) - write the negated form directly: `NOT (a = 1 AND b = 2)` is `a <> 1 OR b <> 2`"},
      {"WHERE a NOT LIKE 'x%'",
       "syntax error: expected IN or BETWEEN after NOT: a negated comparison is written with the opposite operator "
       "(`a <> 1`, not `NOT a = 1`)"},
      {"WHERE a NOT = 1",
       "syntax error: expected IN or BETWEEN after NOT: a negated comparison is written with the opposite operator "
       "(`a <> 1`, not `NOT a = 1`)"},
      {"WHERE a + 1 NOT = 1", "syntax error: expected IN or BETWEEN after NOT"},
      {"WHERE active", "syntax error: expected a comparison operator, got None"},
      {"WHERE active AND b = 1", "syntax error: expected a comparison operator, got Some(Word(\"AND\"))"},
      {"WHERE x > ANY(tags)",
       "syntax error: over an array, ANY takes `=` and ALL takes `<>`: `v = ANY(a)` or `v <> ALL(a)`"},
      {"WHERE a LIKE ANY ('x%', 'y%')", "syntax error: LIKE does not take ANY / ALL in this release"},
      {"WHERE a ~ ALL ('x')", "syntax error: ~ does not take ANY / ALL in this release"},
      {"WHERE a LIKE (SELECT b FROM t)", "syntax error: LIKE does not support a subquery"},
      {"WHERE a ~* (SELECT b FROM t)", "syntax error: ~* does not support a subquery"},
      {"WHERE (SELECT b FROM t) = a",
       "syntax error: a subquery on the left of a comparison is not supported: write the column first, as `col = "
       "(SELECT ...)`"},
      {"WHERE a + 1 IN (SELECT b FROM t)",
       "syntax error: an expression IN (SELECT ...) is not supported: put the expression in the subquery, or compare "
       "a column"},
      {"WHERE lower(x) IS TRUE", "syntax error: expected `null`, got Some(Word(\"TRUE\"))"},
      {"WHERE 1 = a", "syntax error: expected identifier, got Some(Int(1))"},
      {"WHERE a IS 5", "syntax error: `IS` is followed by NULL, TRUE, FALSE, UNKNOWN or DISTINCT FROM <value>"},
      {"WHERE a IS DISTINCT 5", "syntax error: expected `from`, got Some(Int(5))"},
      {"WHERE a BETWEEN 1 OR 2", "syntax error: expected `and`, got Some(Word(\"OR\"))"},
      {"WHERE a IN (1, 2", "syntax error: expected `)`, got None"},
      {"WHERE (a = 1", "syntax error: expected `)`, got None"},
      {"WHERE row_number() OVER () = 1",
       "syntax error: window functions are not allowed in WHERE: they are evaluated after WHERE and GROUP BY, so "
       "WHERE cannot see their result (use a subquery if you need to filter on one)"},
      {"WHERE a = 1 OR", "syntax error: expected identifier, got None"},
      {"a = 1", "syntax error: expected `where`, got Some(Word(\"a\"))"},
  };
  for (const auto& c : cases) EXPECT_EQ(where_result(c.sql), std::string("ERR: ") + c.want) << c.sql;
}

std::string joined_list(std::string_view column, int n, int first = 0) {
  std::string out = std::string(column) + " IN (";
  for (int i = 0; i < n; ++i) out += (i ? ", " : "") + std::to_string(first + i);
  return out + ")";
}

TEST(WhereClauseTest, BranchCapOfListsProductsAndOrChains) {
  const std::string cap =
      "ERR: syntax error: this WHERE clause expands to more than 1024 OR-branches: `IN` lists and `NOT BETWEEN` each "
      "multiply the branches, and every branch is tested against every row — rewrite the largest list as a join "
      "against a table of values, or as a range";
  auto count = [](const std::string& sql) -> long {
    auto w = parse_where_text(sql);
    return w ? static_cast<long>(w->disjuncts.size()) : -1;
  };
  EXPECT_EQ(count("WHERE " + joined_list("a", 1024)), 1024);
  EXPECT_EQ(where_result("WHERE " + joined_list("a", 1025)), cap);
  EXPECT_EQ(where_result("WHERE a NOT IN (" + joined_list("", 1025).substr(5)), cap);
  EXPECT_EQ(where_result("WHERE a = ANY (" + joined_list("", 1025).substr(5)), cap);
  EXPECT_EQ(count("WHERE " + joined_list("a", 32) + " AND " + joined_list("b", 32)), 1024);
  EXPECT_EQ(where_result("WHERE " + joined_list("a", 32) + " AND " + joined_list("b", 33)), cap);

  std::string chain = "WHERE a = 0";
  for (int i = 1; i < 1024; ++i) chain += " OR a = " + std::to_string(i);
  EXPECT_EQ(count(chain), 1024);
  EXPECT_EQ(where_result(chain + " OR a = 1024"), cap);
  // The cap holds across the OR of two products, not only inside one.
  EXPECT_EQ(where_result("WHERE " + joined_list("a", 1000) + " OR " + joined_list("b", 25)), cap);
}

TEST(WhereClauseTest, ProductCopiesAreDeepAndKeepOrder) {
  auto w = parse_where_text("WHERE lower(a) IN ('x', 'y') AND (b = c OR d = 1)");
  ASSERT_TRUE(w) << w.error().message();
  ASSERT_EQ(w->disjuncts.size(), 4u);
  EXPECT_EQ(testing::where_text(*w),
            "[expr:lower(a) Eq 'x', expr:b = c Eq TRUE] [expr:lower(a) Eq 'x', d Eq 1] "
            "[expr:lower(a) Eq 'y', expr:b = c Eq TRUE] [expr:lower(a) Eq 'y', d Eq 1]");
  // Each copy owns its expression: changing one leaves the others as they were.
  const auto& first = w->disjuncts[0].predicates[1];
  const auto& third = w->disjuncts[2].predicates[1];
  ASSERT_TRUE(first.expr && third.expr);
  EXPECT_NE(&*first.expr, &*third.expr);
  w->disjuncts[0].predicates[1].expr = RowExpr::column("z");
  EXPECT_EQ(*third.expr, RowExpr::compare(RowExpr::column("b"), CompareOp::Eq, RowExpr::column("c")));
}

TEST(WhereClauseTest, StopsAtTheFirstTokenAfterTheCondition) {
  auto tokens = sql_tokenize("WHERE a = 1 AND b IN (2) ORDER BY a");
  ASSERT_TRUE(tokens);
  SqlParser p(std::move(*tokens));
  auto w = sql_parse_where(p);
  ASSERT_TRUE(w) << w.error().message();
  EXPECT_TRUE(p.peek_keyword("order"));
}

TEST(WhereClauseTest, PlaceholdersAreBoundInOrder) {
  auto w = parse_where_text("WHERE a = ? AND b IN (?, ?)",
                            {SqlValue::from_int(7), SqlValue::from_text("u"), SqlValue::null()});
  ASSERT_TRUE(w) << w.error().message();
  EXPECT_EQ(testing::where_text(*w), "[a Eq 7, b Eq 'u'] [a Eq 7, b Eq NULL]");
  auto array = parse_where_text("WHERE ? = ANY(tags) AND b = ?", {SqlValue::from_int(5), SqlValue::from_text("u")});
  ASSERT_TRUE(array) << array.error().message();
  EXPECT_EQ(testing::where_text(*array), "[expr:array_position(tags, 5) IsNotNull NULL, b Eq 'u']");
}

TEST(WhereClauseTest, DeepParenthesesAreRefusedNotOverflowed) {
  std::string sql = "WHERE " + std::string(5000, '(') + "a = 1" + std::string(5000, ')');
  auto w = parse_where_text(sql);
  ASSERT_FALSE(w);
  EXPECT_NE(w.error().message().find("nested too deeply"), std::string::npos) << w.error().message();
  EXPECT_EQ(where_result("WHERE " + std::string(20, '(') + "a = 1" + std::string(20, ')')), "[a Eq 1]");
}

}  // namespace
}  // namespace quorvyn::sql
