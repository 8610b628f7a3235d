#include <gtest/gtest.h>

#include "sql/ast/render.h"
#include "sql/parser/entry.h"

namespace quorvyn::sql {
namespace {

RowExpr c(const char* name) { return RowExpr::column(name); }
RowExpr n(std::int64_t v) { return RowExpr::value(SqlValue::from_int(v)); }
RowExpr bin(RowExpr l, ArithOp op, RowExpr r) { return RowExpr::binary(std::move(l), op, std::move(r)); }

TEST(RenderExpr, ParenthesesFollowPrecedence) {
  using A = ArithOp;
  RowExpr::Case empty_case;
  const std::pair<RowExpr, const char*> cases[] = {
      {bin(bin(c("a"), A::Sub, c("b")), A::Sub, c("c")), "a - b - c"},
      {bin(c("a"), A::Sub, bin(c("b"), A::Sub, c("c"))), "a - (b - c)"},
      {bin(bin(c("a"), A::Add, c("b")), A::Mul, c("c")), "(a + b) * c"},
      {bin(c("a"), A::Mul, bin(c("b"), A::Mul, c("c"))), "a * (b * c)"},
      {bin(c("a"), A::Sub, n(-1)), "a - (-1)"},
      {bin(n(-2), A::Mul, c("x")), "(-2) * x"},
      {n(-1), "-1"},
      {RowExpr::or_(RowExpr::and_(c("a"), c("b")), c("c")), "a AND b OR c"},
      {RowExpr::and_(RowExpr::or_(c("a"), c("b")), c("c")), "(a OR b) AND c"},
      {RowExpr::and_(c("a"), RowExpr::and_(c("b"), c("c"))), "a AND (b AND c)"},
      {RowExpr::negate(RowExpr::compare(c("a"), CompareOp::Eq, c("b"))), "NOT (a = b)"},
      {RowExpr::compare(RowExpr::negate(c("a")), CompareOp::Eq, c("b")), "NOT a = b"},
      {RowExpr::compare(RowExpr::compare(c("a"), CompareOp::Eq, c("b")), CompareOp::Eq, c("c")), "(a = b) = c"},
      {RowExpr::compare(c("a"), CompareOp::IsNotNull, RowExpr::value(SqlValue::null())), "a IS NOT NULL"},
      {RowExpr::compare(RowExpr::concat(c("a"), c("b")), CompareOp::Eq, c("c")), "a || b = c"},
      {RowExpr{RowExpr::Between{c("x"), n(1), n(10), true}}, "x NOT BETWEEN 1 AND 10"},
      {RowExpr{RowExpr::InList{c("x"), {n(1), n(2), n(3)}, false}}, "x IN (1, 2, 3)"},
      {RowExpr{empty_case}, "CASE END"},
      {RowExpr::call(ScalarFunc::IsDistinctFrom, {c("a"), c("b")}), "is_distinct_from(a, b)"},
      {RowExpr::call(ScalarFunc::Array, {}), "ARRAY[]"},
      {RowExpr::cast(c("x"), SqlType::TimestampTz), "CAST(x AS TIMESTAMPTZ)"},
      {RowExpr::column("my col"), "\"my col\""},
      {RowExpr::column("t.a"), "t.a"},
      {RowExpr::column("say\"hi"), "\"say\"\"hi\""},
  };
  for (const auto& [tree, text] : cases) EXPECT_EQ(sql_expr_to_sql(tree), text);
  RowExpr::Case with_negative;
  with_negative.branches.push_back(CaseBranch{c("a"), n(-1)});
  with_negative.otherwise = Box<RowExpr>(n(0));
  EXPECT_EQ(sql_expr_to_sql(RowExpr{with_negative}), "CASE WHEN a THEN (-1) ELSE 0 END");
}

TEST(RenderExpr, Literals) {
  const std::pair<SqlValue, const char*> cases[] = {
      {SqlValue::from_text("it's"), "'it''s'"},
      {SqlValue::from_text(""), "''"},
      {SqlValue::from_int(-5), "-5"},
      {SqlValue::from_finite_double(1.0), "1.0"},
      {SqlValue::from_finite_double(0.25), "0.25"},
      {SqlValue::from_finite_double(1e16), "1e16"},
      {SqlValue::from_finite_double(1.5e-5), "1.5e-5"},
      {SqlValue::from_decimal(12345, 2), "123.45"},
      {SqlValue::from_decimal(-5, 2), "-0.05"},
      {SqlValue::from_decimal(0, 2), "0.00"},
      {SqlValue::from_bool(true), "TRUE"},
      {SqlValue::null(), "NULL"},
      {SqlValue::from_blob({0x0a, 0xff}), "X'0aff'"},
      {SqlValue::from_date(19782), "'2024-02-29'"},
      {SqlValue::from_json_text("{\"a\":\"it's\"}"), "'{\"a\":\"it''s\"}'"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(sql_value_to_sql_literal(v), text);
  // A blob literal reads back as the same blob.
  auto back = sql_parse_expression("X'0aff'");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, RowExpr::value(SqlValue::from_blob({0x0a, 0xff})));
}

TEST(RenderExpr, AggregatesOrderTargetsAndOutputNames) {
  Aggregate count_star;
  EXPECT_EQ(sql_render_aggregate_call(count_star), "count(*)");
  count_star.distinct = true;
  EXPECT_EQ(sql_render_aggregate_call(count_star), "count(*)");
  Aggregate distinct_city{AggFunc::Count, "city", std::nullopt, true, std::nullopt, std::nullopt};
  EXPECT_EQ(sql_render_aggregate_call(distinct_city), "count(DISTINCT city)");
  Aggregate string_agg{AggFunc::StringAgg, "name", std::nullopt, false, ", ", std::nullopt};
  EXPECT_EQ(sql_render_aggregate_call(string_agg), "string_agg(name, ', ')");
  Aggregate filtered{AggFunc::Sum, "qty * price", std::nullopt,
                     false,        std::nullopt,  Box<RowExpr>(RowExpr::compare(c("qty"), CompareOp::Gt, n(0)))};
  EXPECT_EQ(sql_render_aggregate_call(filtered), "sum(qty * price) FILTER (WHERE qty > 0)");

  EXPECT_EQ(sql_order_target_text(OrderTarget{OrderTarget::Ordinal{3}}), "3");
  EXPECT_EQ(sql_order_target_text(OrderTarget{OrderTarget::Name{"t.a"}}), "t.a");
  Projected aliased{SelectItem{SelectItem::Expr{n(1)}}, "total"};
  EXPECT_EQ(sql_projected_output_name(aliased), "total");
  Projected window{SelectItem{WindowCall{WindowFunc{WindowFunc::Kind::RowNumber, AggFunc::CountStar}, std::nullopt,
                                         WindowSpec{}, std::nullopt}},
                   std::nullopt};
  EXPECT_EQ(sql_projected_output_name(window), "row_number()");
  EXPECT_EQ(sql_projected_alias_or(window, "fallback"), "fallback");
  EXPECT_EQ(sql_compare_op_symbol(CompareOp::RegexCi), "~*");
}

}  // namespace
}  // namespace quorvyn::sql
