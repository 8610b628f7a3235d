#include <gtest/gtest.h>

#include "parser_test_util.h"
#include "sql/ast/render.h"
#include "sql/ast/row_expr_json.h"

namespace quorvyn::sql {
namespace {

using testing::parse_to_json;

base::Result<RowExpr> read_text(const std::string& text) { return sql_row_expr_from_json_text(text); }

// The reader's message without its " at line {} column {}".
std::string read_error(const std::string& text) {
  auto r = read_text(text);
  if (r) return "read: " + sql_row_expr_to_json_text(*r);
  const std::string& m = r.error().message();
  return m.substr(0, m.rfind(" at line "));
}

TEST(RowExprJson, WritesTheStoredForm) {
  EXPECT_EQ(parse_to_json("a + 1 > 2"),
            "{\"Compare\":{\"left\":{\"Binary\":{\"left\":{\"Column\":\"a\"},\"op\":\"Add\",\"right\":{\"Value\":{"
            "\"Int\":1}}}},\"op\":\"Gt\",\"right\":{\"Value\":{\"Int\":2}}}}");
  EXPECT_EQ(parse_to_json("x NOT IN (1)"),
            "{\"InList\":{\"operand\":{\"Column\":\"x\"},\"list\":[{\"Value\":{\"Int\":1}}],\"negated\":true}}");
  EXPECT_EQ(
      parse_to_json("CASE WHEN a THEN NULL END"),
      "{\"Case\":{\"branches\":[{\"when\":{\"Column\":\"a\"},\"then\":{\"Value\":\"Null\"}}],\"otherwise\":null}}");
  EXPECT_EQ(parse_to_json("upper(x)"), "{\"Call\":{\"func\":\"Upper\",\"args\":[{\"Column\":\"x\"}]}}");
  EXPECT_EQ(parse_to_json("x BETWEEN 1.50 AND 2"),
            "{\"Between\":{\"operand\":{\"Column\":\"x\"},\"low\":{\"Value\":{\"Decimal\":[\"150\",2]}},\"high\":{"
            "\"Value\":{\"Int\":2}},\"negated\":false}}");
  EXPECT_EQ(parse_to_json("CAST(x AS TIMESTAMPTZ)"), "{\"Cast\":{\"expr\":{\"Column\":\"x\"},\"ty\":\"timestamptz\"}}");
  EXPECT_EQ(parse_to_json("a || 'b'"), "{\"Concat\":[{\"Column\":\"a\"},{\"Value\":{\"Text\":\"b\"}}]}");
}

// Every variant, through the stored JSON form and through SQL text.
TEST(RowExprJson, EveryVariantRoundTripsThroughJsonAndSqlText) {
  const char* texts[] = {
      "42",
      "'it''s'",
      "-1",
      "1.50",
      "NULL",
      "TRUE",
      "X'0aff'",
      "1e20",  // Value
      "t.a",
      "\"my col\"",
      "\"null\"",
      "t.\"Odd-Name\"",  // Column
      "a - (b - c)",
      "(a + b) * c",
      "a - (-1)",
      "(-2) * x",
      "a / b * c",  // Binary
      "NOT (a = b)",
      "NOT a = b",
      "NOT NOT a",  // Not
      "a + 1 > 2",
      "x IS NOT NULL",
      "name ILIKE 'a%'",
      "a ~* 'x'",
      "(a = b) = c",  // Compare
      "a OR b AND c",
      "(a OR b) AND c",
      "a AND (b AND c)",  // And, Or
      "a || b || c",
      "a || (b || c)",
      "a || b = c",         // Concat
      "COALESCE(a, b, 0)",  // Coalesce
      "CASE x WHEN 1 THEN 'one' ELSE 'many' END",
      "CASE WHEN a THEN -1 END",  // Case
      "upper(name)",
      "ARRAY[]",
      "ARRAY[1, x]",
      "t + INTERVAL '1 month 2 days'",  // Call
      "doc #>> '{a,b}'",
      "x IS DISTINCT FROM y",
      "round(x, 2)",
      "doc -> 'k'",
      "arr[1]",
      "x::int::text",
      "CAST(x AS TIMESTAMPTZ)",
      "CONVERT(x USING utf8)",  // Cast
      "x NOT BETWEEN 1 AND 10",
      "x BETWEEN a + 1 AND b",  // Between
      "x IN (1, 2, 3)",
      "x NOT IN ('a')",
      "(a = b) IN (TRUE)",  // InList
  };
  bool seen[kRowExprVariantCount] = {};
  for (const char* text : texts) {
    auto tree = sql_parse_expression(text);
    ASSERT_TRUE(tree) << text << ": " << tree.error().message();
    seen[tree->node.index()] = true;

    auto from_json = read_text(sql_row_expr_to_json_text(*tree));
    ASSERT_TRUE(from_json) << text << ": " << from_json.error().message();
    EXPECT_EQ(*from_json, *tree) << text;

    const std::string sql = sql_expr_to_sql(*tree);
    auto reparsed = sql_parse_expression(sql);
    ASSERT_TRUE(reparsed) << text << " -> " << sql << ": " << reparsed.error().message();
    EXPECT_EQ(*reparsed, *tree) << text << " -> " << sql;
  }
  for (int i = 0; i < kRowExprVariantCount; ++i) EXPECT_TRUE(seen[i]) << row_expr_variant_name(i);
}

TEST(RowExprJson, HandBuiltTreesRoundTrip) {
  RowExpr::Case empty_case;
  const RowExpr trees[] = {
      RowExpr{empty_case},
      RowExpr{RowExpr::Coalesce{}},
      RowExpr::call(ScalarFunc::JsonBuildArray, {}),
      RowExpr::value(SqlValue::from_uuid(SqlUuid{1, 2, 3})),
      RowExpr::value(SqlValue::from_blob({0, 255})),
      RowExpr::value(SqlValue::from_timestamptz(-5)),
      RowExpr::value(SqlValue::from_finite_double(-0.25)),
      RowExpr::value(SqlValue::from_json_text("{\"a\":[1]}")),
      RowExpr::column("weird \"name\"\n"),
  };
  for (const auto& tree : trees) {
    auto back = read_text(sql_row_expr_to_json_text(tree));
    ASSERT_TRUE(back) << sql_row_expr_to_json_text(tree) << ": " << back.error().message();
    EXPECT_EQ(*back, tree) << sql_row_expr_to_json_text(tree);
  }
}

TEST(RowExprJson, ReaderAcceptsTheAlternativeShapes) {
  auto binary = read_text(R"({"Binary": [ {"Column":"a"}, "Mul", {"Value":{"Int":2}} ]})");
  ASSERT_TRUE(binary) << binary.error().message();
  EXPECT_EQ(sql_expr_to_sql(*binary), "a * 2");
  auto with_comment =
      read_text(R"({"Compare":{"comment":"x","op":"Eq","right":{"Column":"b"},"left":{"Column":"a"}}})");
  ASSERT_TRUE(with_comment) << with_comment.error().message();
  EXPECT_EQ(sql_expr_to_sql(*with_comment), "a = b");
  auto only_branches = read_text(R"({"Case":{"branches":[]}})");
  ASSERT_TRUE(only_branches);
  EXPECT_EQ(*only_branches, RowExpr{RowExpr::Case{}});
}

TEST(RowExprJson, ReaderRefusesWithItsMessages) {
  const std::string variants =
      "one of `Value`, `Column`, `Binary`, `Not`, `Compare`, `And`, `Or`, `Concat`, `Coalesce`, `Case`, `Call`, "
      "`Cast`, `Between`, `InList`";
  EXPECT_EQ(read_error(R"({"Binary":[{"Column":"a"},"Mul"]})"),
            "invalid length 2, expected struct variant RowExpr::Binary with 3 elements");
  EXPECT_EQ(read_error(R"({"And":[{"Column":"a"}]})"),
            "invalid length 1, expected tuple variant RowExpr::And with 2 elements");
  EXPECT_EQ(read_error(R"({"And":{"Column":"a"}})"), "invalid type: map, expected tuple variant RowExpr::And");
  EXPECT_EQ(read_error(R"("Not")"), "invalid type: unit variant, expected newtype variant");
  EXPECT_EQ(read_error(R"("And")"), "invalid type: unit variant, expected tuple variant");
  EXPECT_EQ(read_error(R"("Cast")"), "invalid type: unit variant, expected struct variant");
  EXPECT_EQ(read_error(R"({"not":{"Column":"a"}})"), "unknown variant `not`, expected " + variants);
  EXPECT_EQ(read_error(R"({"Case":{"otherwise":null}})"), "missing field `branches`");
  EXPECT_EQ(read_error(R"({"Binary":{"left":{"Column":"a"},"op":"Mod","right":{"Column":"b"}}})"),
            "unknown variant `Mod`, expected one of `Add`, `Sub`, `Mul`, `Div`");
  EXPECT_EQ(read_error(R"({"Cast":{"expr":{"Column":"a"},"ty":"INT"}})"),
            "unknown variant `INT`, expected one of `smallint`, `int`, `bigint`, `double`, `decimal`, `uuid`, "
            "`date`, `time`, `timestamp`, `timestamptz`, `json`, `blob`, `text`, `bool`");

  std::string deep = "{\"Column\":\"a\"}";
  for (int i = 0; i < 130; ++i) deep = "{\"Not\":" + deep + "}";
  RowExpr chain = RowExpr::column("a");
  for (int i = 0; i < 130; ++i) chain = RowExpr::negate(std::move(chain));
  EXPECT_EQ(sql_row_expr_to_json_text(chain), deep);
  EXPECT_EQ(read_error(deep), "recursion limit exceeded");
}

TEST(RowExprJson, ReadsTextWithTheStrictReader) {
  auto spaced = sql_row_expr_from_json_text(" { \"Not\" :\n\t{\"Column\": \"a\"} } ");
  ASSERT_TRUE(spaced) << spaced.error().message();
  EXPECT_EQ(*spaced, RowExpr::negate(RowExpr::column("a")));
  auto dup = sql_row_expr_from_json_text(R"({"Cast":{"expr":{"Column":"a"},"ty":"int","ty":"text"}})");
  ASSERT_FALSE(dup);
  EXPECT_TRUE(dup.error().message().starts_with("duplicate field `ty`")) << dup.error().message();
  EXPECT_FALSE(sql_row_expr_from_json_text(R"({"Column":"a"} x)"));

  // CASE opens four levels per nesting (variant, fields, branch list, branch):
  // 30 of them stay within the record's 128 levels and read back.
  std::string text = "a";
  for (int i = 0; i < 30; ++i) text = "CASE WHEN " + text + " THEN 1 END";
  auto deep = sql_parse_expression(text);
  ASSERT_TRUE(deep) << deep.error().message();
  auto back = sql_row_expr_from_json_text(sql_row_expr_to_json_text(*deep));
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, *deep);

  RowExpr chain = RowExpr::column("a");
  for (int i = 0; i < 130; ++i) chain = RowExpr::negate(std::move(chain));
  EXPECT_EQ(read_error(sql_row_expr_to_json_text(chain)), "recursion limit exceeded");
}

TEST(RowExprJson, StoredFormDetails) {
  EXPECT_EQ(sql_row_expr_to_json_text(RowExpr::value(SqlValue::null())), R"({"Value":"Null"})");
  EXPECT_EQ(*read_text(R"({"Value":{"Null":null}})"), RowExpr::value(SqlValue::null()));
  EXPECT_EQ(sql_row_expr_to_json_text(RowExpr::value(SqlValue::from_decimal(-12345, 2))),
            R"({"Value":{"Decimal":["-12345",2]}})");
  EXPECT_EQ(read_error(R"({"Value":{"Decimal":[-12345,2]}})"), "invalid type: integer `-12345`, expected a string");
  EXPECT_EQ(*read_text(R"({"Value":{"Decimal":["+12345",2]}})"), RowExpr::value(SqlValue::from_decimal(12345, 2)));
  EXPECT_EQ(read_error(R"({"Value":{"Decimal":[")" + std::string(40, '9') + R"(",0]}})"),
            "number too large to fit in target type");
  EXPECT_EQ(read_error(R"({"Value":{"Uuid":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]}})"),
            "invalid length 15, expected an array of length 16");
  EXPECT_EQ(read_error(R"({"Between":{"operand":{"Column":"a"},"low":{"Column":"b"},"high":{"Column":"c"}}})"),
            "missing field `negated`");
  EXPECT_EQ(read_error(R"({"Case":[[]]})"), "invalid length 1, expected struct variant RowExpr::Case with 2 elements");
  EXPECT_EQ(read_error(R"({"Case":{"branches":[[{"Column":"a"}]]}})"),
            "invalid length 1, expected struct CaseBranch with 2 elements");
  EXPECT_EQ(read_error(R"({"Column":"a","Not":{"Column":"b"}})"), "expected value");
  EXPECT_EQ(read_error(R"({})"), "expected value");
  EXPECT_EQ(read_error(R"({"Cast":{"expr":{"Column":"a"},"ty":"BIGINT"}})").substr(0, 27),
            "unknown variant `BIGINT`, e");
}

TEST(ScalarFuncs, LookupArityAndList) {
  EXPECT_EQ(sql_scalar_func_lookup("upper"), ScalarFunc::Upper);
  EXPECT_EQ(sql_scalar_func_lookup("UPPER"), ScalarFunc::Upper);
  EXPECT_EQ(sql_scalar_func_lookup("Upper"), ScalarFunc::Upper);
  EXPECT_EQ(sql_scalar_func_lookup("POW"), ScalarFunc::Power);
  EXPECT_EQ(sql_scalar_func_lookup("JSONB_TYPEOF"), ScalarFunc::JsonTypeof);
  EXPECT_EQ(sql_scalar_func_lookup("__PLUGIN"), ScalarFunc::Plugin);
  EXPECT_EQ(sql_scalar_func_lookup("character_length"), ScalarFunc::Length);
  EXPECT_FALSE(sql_scalar_func_lookup("jsonb_contains"));
  EXPECT_FALSE(sql_scalar_func_lookup(""));
  EXPECT_FALSE(sql_scalar_func_lookup("upper "));
  EXPECT_EQ(sql_scalar_func_arity(ScalarFunc::Array), std::make_pair(0u, 4096u));
  EXPECT_EQ(sql_scalar_func_arity(ScalarFunc::Round), std::make_pair(1u, 2u));
  EXPECT_EQ(sql_scalar_func_list().size(), 393u);
  for (int i = 0; i < kScalarFuncCount; ++i) {
    const auto f = static_cast<ScalarFunc>(i);
    EXPECT_EQ(scalar_func_from_name(scalar_func_name(f)), f);
    EXPECT_EQ(sql_scalar_func_lookup(sql_scalar_func_sql_name(f)), f);
  }
}

}  // namespace
}  // namespace quorvyn::sql
