#include <gtest/gtest.h>

#include "select_test_util.h"
#include "sql/parser/statement/select/join.h"

namespace quorvyn::sql {
namespace {

using select_testing::parse_query;
using select_testing::QueryCase;

const std::string kCompares =
    "syntax error: JOIN ... ON compares a column with a column or a value using = <> < <= > >=, got ";

TEST(SelectJoins, ReadKindsKeyPairsAndExtraConditions) {
  const QueryCase cases[] = {
      {"SELECT * FROM t, u, v", "* | from t | inner u | inner v"},
      {"SELECT * FROM t CROSS JOIN u", "* | from t | inner u"},
      {"SELECT * FROM t JOIN u ON t.a = u.b", "* | from t | inner u on t.a=u.b"},
      {"SELECT * FROM t a INNER JOIN s.u AS b ON a.x = b.y", "* | from t a | inner s.u b on a.x=b.y"},
      {"SELECT * FROM t LEFT OUTER JOIN u ON t.a = 5 AND t.b = u.b",
       "* | from t | left u on t.b=u.b extra(t.a = value 5)"},
      {"SELECT * FROM t RIGHT JOIN u ON t.a = u.a AND t.b = u.b", "* | from t | right u on t.a=u.a extra(t.b = u.b)"},
      {"SELECT * FROM t FULL OUTER JOIN u ON t.a < u.a", "* | from t | full u extra(t.a < u.a)"},
      {"SELECT * FROM t JOIN u ON t.a = NULL AND t.b <> 'x' AND t.c >= ?",
       "* | from t | inner u extra(t.a = value NULL) extra(t.b != value 'x') extra(t.c >= value NULL)"},
      {"SELECT * FROM t JOIN u ON t.a = TRUE", "* | from t | inner u extra(t.a = value TRUE)"},
      {"SELECT * FROM t, u JOIN v ON u.a = v.a CROSS JOIN w", "* | from t | inner u | inner v on u.a=v.a | inner w"},
      // NATURAL is not a join form: it ends the join list.
      {"SELECT * FROM t x NATURAL JOIN u", "* | from t x <stops at Word(\"NATURAL\")>"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_query(c.sql), c.expected) << c.sql;
}

TEST(SelectJoins, RefuseConditionsTheyCannotKey) {
  const std::string cases[][2] = {
      {"SELECT * FROM t JOIN u ON t.a ~ u.b", "syntax error: ~ is not supported in JOIN ... ON; put it in WHERE"},
      {"SELECT * FROM t JOIN u ON t.a ~* u.b", "syntax error: ~* is not supported in JOIN ... ON; put it in WHERE"},
      {"SELECT * FROM t JOIN u ON t.a LIKE u.b", kCompares + "Some(Word(\"LIKE\"))"},
      {"SELECT * FROM t JOIN u ON t.a IS NULL", kCompares + "Some(Word(\"IS\"))"},
      {"SELECT * FROM t JOIN u ON t.a", kCompares + "None"},
      {"SELECT * FROM t JOIN u ON t.a = u.a OR t.b = u.b",
       "syntax error: JOIN ... ON takes conditions joined by AND; an OR between them is not supported in this "
       "release"},
      {"SELECT * FROM t INNER OUTER JOIN u ON t.a = u.a", "syntax error: expected `join`, got Some(Word(\"OUTER\"))"},
      {"SELECT * FROM t JOIN u USING (a)", "syntax error: expected `on`, got Some(Word(\"USING\"))"},
      {"SELECT * FROM t CROSS JOIN u ON t.a = u.a", "* | from t | inner u <stops at Word(\"ON\")>"},
      {"SELECT * FROM t LEFT u ON t.a = u.a", "syntax error: expected `join`, got Some(Word(\"u\"))"},
      {"SELECT * FROM t JOIN u ON 1 = t.a", "syntax error: expected identifier, got Some(Int(1))"},
      {"SELECT * FROM t JOIN u ON t.a = (1)", "syntax error: expected a value, got Some(Sym('('))"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_query(c[0]), c[1]) << c[0];
}

TEST(SelectJoins, WithoutALeadingTableOnlyAJoinKeywordIsLookedAt) {
  auto tokens = sql_tokenize(", u LEFT JOIN v ON a = b");
  ASSERT_TRUE(tokens);
  SqlParser comma(std::move(*tokens));
  auto none = sql_parse_joins(comma, false);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(comma.cursor(), 0U);
  SqlParser left = select_testing::parser_for("LEFT JOIN v ON a = b");
  EXPECT_EQ(sql_parse_joins(left, false).error().message(), "syntax error: JOIN requires a FROM clause");
}

}  // namespace
}  // namespace quorvyn::sql
