#include <gtest/gtest.h>

#include "ddl_test_util.h"

namespace quorvyn::sql {
namespace {

using ddl_testing::create_index;
using ddl_testing::error_of;

RowExpr lower_of(const char* column) { return RowExpr::call(ScalarFunc::Lower, {RowExpr::column(column)}); }

TEST(CreateIndexParser, ColumnAndExpressionItems) {
  struct Case {
    const char* sql;
    CreateIndex index;
  };
  const Case cases[] = {
      {"CREATE INDEX i ON t (a, b)", {"i", "t", {"a", "b"}, false, false, {}, {}, std::nullopt}},
      {"CREATE UNIQUE INDEX IF NOT EXISTS ix ON s.t (a)", {"ix", "s.t", {"a"}, true, true, {}, {}, std::nullopt}},
      {"CREATE INDEX i ON t (lower(name))", {"i", "t", {}, false, false, {}, {}, lower_of("name")}},
      {"CREATE INDEX i ON t ((a || b))",
       {"i", "t", {}, false, false, {}, {}, RowExpr::concat(RowExpr::column("a"), RowExpr::column("b"))}},
      // A later expression replaces an earlier one.
      {"CREATE INDEX i ON t (lower(a), (lower(b)))", {"i", "t", {}, false, false, {}, {}, lower_of("b")}},
  };
  for (const auto& c : cases) {
    auto r = create_index(c.sql);
    ASSERT_TRUE(r) << c.sql << ": " << r.error().message();
    EXPECT_EQ(*r, c.index) << c.sql;
  }
}

TEST(CreateIndexParser, ItemRefusals) {
  const std::string both = "syntax error: an index is on columns or on one expression in this release, not both";
  struct Case {
    const char* sql;
    std::string message;
  };
  const Case cases[] = {
      {"CREATE INDEX i ON t (a, lower(b))", both},
      {"CREATE INDEX i ON t ((a + 1), b)", both},
      {"CREATE INDEX i ON t ()", "syntax error: expected identifier, got Some(Sym(')'))"},
      {"CREATE INDEX i ON t (a DESC)", "syntax error: expected `)`, got Some(Word(\"DESC\"))"},
      {"CREATE INDEX i ON t USING btree (a)", "syntax error: expected `(`, got Some(Word(\"USING\"))"},
      {"CREATE INDEX i t (a)", "syntax error: expected `on`, got Some(Word(\"t\"))"},
      {"CREATE INDEX ON t (a)", "syntax error: expected `on`, got Some(Word(\"t\"))"},
      {"CREATE INDEX i ON t ((a)", "syntax error: expected `)`, got None"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(create_index(c.sql)), c.message) << c.sql;
}

SqlIndexPredicate triple(const char* column, CompareOp op, SqlValue value) {
  return SqlIndexPredicate{column, op, std::move(value)};
}

TEST(CreateIndexParser, PartialIndexConditions) {
  const auto one = SqlValue::from_int(1);
  const auto two = SqlValue::from_int(2);
  struct Case {
    const char* sql;
    std::vector<SqlIndexPredicate> predicate;
    std::vector<std::vector<SqlIndexPredicate>> predicate_any;
  };
  const Case cases[] = {
      {"CREATE INDEX i ON t (a) WHERE b = 1 AND c > 2",
       {triple("b", CompareOp::Eq, one), triple("c", CompareOp::Gt, two)},
       {}},
      {"CREATE INDEX i ON t (a) WHERE b = 1 OR c = 2",
       {},
       {{triple("b", CompareOp::Eq, one)}, {triple("c", CompareOp::Eq, two)}}},
      {"CREATE INDEX i ON t (a) WHERE deleted_at IS NULL",
       {triple("deleted_at", CompareOp::IsNull, SqlValue::null())},
       {}},
      {"CREATE INDEX i ON t (a) WHERE b IN (1, 2) AND c = 'x'",
       {},
       {{triple("b", CompareOp::Eq, one), triple("c", CompareOp::Eq, SqlValue::from_text("x"))},
        {triple("b", CompareOp::Eq, two), triple("c", CompareOp::Eq, SqlValue::from_text("x"))}}},
  };
  for (const auto& c : cases) {
    auto r = create_index(c.sql);
    ASSERT_TRUE(r) << c.sql << ": " << r.error().message();
    CreateIndex expected{"i", "t", {"a"}, false, false, c.predicate, c.predicate_any, std::nullopt};
    EXPECT_EQ(*r, expected) << c.sql;
  }

  // The WHERE of an expression index is kept the same way.
  auto expr = create_index("CREATE INDEX i ON t (lower(a)) WHERE b <> 1");
  ASSERT_TRUE(expr) << expr.error().message();
  EXPECT_TRUE(expr->expr.has_value());
  EXPECT_TRUE(sql_index_predicates_same(expr->predicate, {triple("b", CompareOp::Neq, one)}));

  struct Refusal {
    const char* sql;
    std::string message;
  };
  const Refusal refusals[] = {
      {"CREATE INDEX i ON t (a) WHERE b IN (SELECT x FROM u)",
       "syntax error: a partial index's WHERE cannot hold a subquery"},
      {"CREATE INDEX i ON t (a) WHERE EXISTS (SELECT k FROM u WHERE u.k = t.b)",
       "syntax error: a partial index's WHERE cannot hold a subquery"},
      {"CREATE INDEX i ON t (a) WHERE lower(b) = 'x'",
       "syntax error: a partial index's WHERE compares columns with values in this release"},
      {"CREATE INDEX i ON t (a) WHERE c = 1 OR b + 1 > 2",
       "syntax error: a partial index's WHERE compares columns with values in this release"},
  };
  for (const auto& c : refusals) EXPECT_EQ(error_of(create_index(c.sql)), c.message) << c.sql;
}

}  // namespace
}  // namespace quorvyn::sql
