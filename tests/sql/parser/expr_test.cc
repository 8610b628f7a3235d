#include <gtest/gtest.h>

#include "parser_test_util.h"
#include "sql/ast/render.h"
#include "sql/ast/row_expr_json.h"
#include "sql/parser/expr.h"

namespace quorvyn::sql {
namespace {

using testing::parse_error;
using testing::parse_to_json;

// Expected trees are written in SQL that renders unambiguously; the test
// compares the parsed tree of `text` with the parsed tree of `same_as`.
struct SameTree {
  const char* text;
  const char* json;
};

TEST(ExprGrammar, BuildsTheTreesOfThePrecedenceLevels) {
  const SameTree cases[] = {
      {"a OR b AND c", R"({"Or":[{"Column":"a"},{"And":[{"Column":"b"},{"Column":"c"}]}]})"},
      {"a AND b OR c", R"({"Or":[{"And":[{"Column":"a"},{"Column":"b"}]},{"Column":"c"}]})"},
      {"1 + 2 * 3",
       R"({"Binary":{"left":{"Value":{"Int":1}},"op":"Add","right":{"Binary":{"left":{"Value":{"Int":2}},"op":"Mul","right":{"Value":{"Int":3}}}}}})"},
      {"a || b + 1",
       R"({"Concat":[{"Column":"a"},{"Binary":{"left":{"Column":"b"},"op":"Add","right":{"Value":{"Int":1}}}}]})"},
      {"x BETWEEN 1 AND 2 AND y",
       R"({"And":[{"Between":{"operand":{"Column":"x"},"low":{"Value":{"Int":1}},"high":{"Value":{"Int":2}},"negated":false}},{"Column":"y"}]})"},
      {"t - INTERVAL '2 hours'",
       R"({"Call":{"func":"DateAdd","args":[{"Value":{"Text":"hour"}},{"Value":{"Int":-2}},{"Column":"t"}]}})"},
      {"t + INTERVAL '1 month 2 days'",
       R"({"Call":{"func":"DateAdd","args":[{"Value":{"Text":"day"}},{"Value":{"Int":2}},{"Call":{"func":"DateAdd","args":[{"Value":{"Text":"month"}},{"Value":{"Int":1}},{"Column":"t"}]}}]}})"},
      {"t + INTERVAL '3' DAY",
       R"({"Call":{"func":"DateAdd","args":[{"Value":{"Text":"day"}},{"Value":{"Int":3}},{"Column":"t"}]}})"},
      {"t + INTERVAL '1 DAYS'",
       R"({"Call":{"func":"DateAdd","args":[{"Value":{"Text":"day"}},{"Value":{"Int":1}},{"Column":"t"}]}})"},
      {"NOT a = b", R"({"Compare":{"left":{"Not":{"Column":"a"}},"op":"Eq","right":{"Column":"b"}}})"},
      {"NOT (a = b)", R"({"Not":{"Compare":{"left":{"Column":"a"},"op":"Eq","right":{"Column":"b"}}}})"},
      {"x IS UNKNOWN", R"({"Compare":{"left":{"Column":"x"},"op":"IsNull","right":{"Value":"Null"}}})"},
      {"x IS NOT TRUE", R"({"Call":{"func":"IsDistinctFrom","args":[{"Column":"x"},{"Value":{"Bool":true}}]}})"},
      {"x IS NOT DISTINCT FROM y", R"({"Call":{"func":"IsNotDistinctFrom","args":[{"Column":"x"},{"Column":"y"}]}})"},
      {"- 5", R"({"Value":{"Int":-5}})"},
      {"- 1.5", R"({"Value":{"Decimal":["-15",1]}})"},
      {"arr[1]", R"({"Call":{"func":"ArrayGet","args":[{"Column":"arr"},{"Value":{"Int":1}}]}})"},
      {"ARRAY[]", R"({"Call":{"func":"Array","args":[]}})"},
      {"a -> 'k' -> 'j'",
       R"({"Call":{"func":"JsonExtractPath","args":[{"Call":{"func":"JsonExtractPath","args":[{"Column":"a"},{"Value":{"Text":"k"}}]}},{"Value":{"Text":"j"}}]}})"},
      {"x::int::text", R"({"Cast":{"expr":{"Cast":{"expr":{"Column":"x"},"ty":"int"}},"ty":"text"}})"},
      {"doc #> '{a, b,0}'",
       R"({"Call":{"func":"JsonExtractPath","args":[{"Column":"doc"},{"Value":{"Text":"a"}},{"Value":{"Text":"b"}},{"Value":{"Text":"0"}}]}})"},
      {"doc #>> '{}'", R"({"Call":{"func":"JsonExtractPathText","args":[{"Column":"doc"}]}})"},
      {"a <@ b", R"({"Call":{"func":"JsonContains","args":[{"Column":"b"},{"Column":"a"}]}})"},
      {"a && b", R"({"Call":{"func":"ArrayOverlap","args":[{"Column":"a"},{"Column":"b"}]}})"},
      {"grouping(t.a)", R"({"Column":"__gsg_t.a"})"},
      {"EXTRACT(YEAR FROM d)", R"({"Call":{"func":"DatePart","args":[{"Value":{"Text":"year"}},{"Column":"d"}]}})"},
      {"CONVERT(INT, '5')", R"({"Cast":{"expr":{"Value":{"Text":"5"}},"ty":"int"}})"},
      {"CONVERT('5', INT)", R"({"Cast":{"expr":{"Value":{"Text":"5"}},"ty":"int"}})"},
      {"CONVERT(x USING utf8mb4)", R"({"Cast":{"expr":{"Column":"x"},"ty":"text"}})"},
      {"CAST(x AS double precision)", R"({"Cast":{"expr":{"Column":"x"},"ty":"double"}})"},
      {"x::Integer", R"({"Cast":{"expr":{"Column":"x"},"ty":"int"}})"},
      {"COALESCE(a, b, c)", R"({"Coalesce":[{"Column":"a"},{"Column":"b"},{"Column":"c"}]})"},
      {"CASE x WHEN 1 THEN 'one' WHEN 2 THEN 'two' ELSE 'many' END",
       R"({"Case":{"branches":[{"when":{"Compare":{"left":{"Column":"x"},"op":"Eq","right":{"Value":{"Int":1}}}},"then":{"Value":{"Text":"one"}}},{"when":{"Compare":{"left":{"Column":"x"},"op":"Eq","right":{"Value":{"Int":2}}}},"then":{"Value":{"Text":"two"}}}],"otherwise":{"Value":{"Text":"many"}}}})"},
      {"INTERVAL '90 minutes'", R"({"Value":{"Text":"1 hour 30 minutes"}})"},
      {"INTERVAL '5 min'", R"({"Value":{"Text":"5 minutes"}})"},
      {"(a)", R"({"Column":"a"})"},
      {"round(x, 2)", R"({"Call":{"func":"Round","args":[{"Column":"x"},{"Value":{"Int":2}}]}})"},
      {"X'0aff'", R"({"Value":{"Blob":[10,255]}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_to_json(c.text), c.json) << c.text;
}

struct ErrorCase {
  const char* text;
  const char* message;
};

TEST(ExprGrammar, RefusesWithItsMessages) {
  const std::string list = sql_scalar_func_list();
  const ErrorCase cases[] = {
      {"", "empty expression"},
      {"UPPER('a', 'b')", "UPPER() takes 1 argument(s), got 2"},
      {"greatest(1)", "GREATEST() takes 2 or 64 argument(s), got 1"},
      {"round()", "ROUND() takes at least one argument"},
      {"a = b = c", "unexpected Op(Eq) after the expression"},
      {"x IN (SELECT 1)",
       "a subquery inside an expression is not supported: `IN (SELECT ...)` is available as a WHERE predicate, where "
       "it is evaluated once for the whole statement — write it there"},
      {"x NOT LIKE 'a%'",
       "expected BETWEEN or IN after NOT: this grammar has no infix negation, so a negated comparison is written "
       "with a prefix NOT and parentheses — `NOT (a LIKE 'x')` rather than `a NOT LIKE 'x'`"},
      {"x IS 5", "expected `null`, got Some(Int(5))"},
      {"-x",
       "unary minus applies only to a numeric literal in this release: write `0 - x` to negate a column or an "
       "expression"},
      {"- -9223372036854775808", "`--9223372036854775808` is out of range for INT"},
      {"()", "expected an expression, got Some(Sym(')'))"},
      {"+1", "expected an expression, got Some(Sym('+'))"},
      {"x IN ()", "expected an expression, got Some(Sym(')'))"},
      {"doc #> 'a'", "`a` is not a path such as '{a,b,0}'"},
      {"doc #> x", "#> and #>> take a path written as a string, such as '{a,b,0}'"},
      {"CASE x END", "CASE requires at least one WHEN branch, e.g. CASE WHEN qty > 0 THEN 'in stock' ELSE 'out' END"},
      {"CASE WHEN a THEN 1 ELSE 2", "expected `end`, got None"},
      {"CAST(x)", "CAST is written `CAST(<expr> AS <type>)`; the `AS <type>` is missing"},
      {"CAST(x AS nosuchtype)", "unknown type `NOSUCHTYPE`"},
      {"x::int4", "unknown type `INT4`"},
      {"CAST(x AS varchar(10))",
       "`VARCHAR(...)` is not supported: a length is a column constraint, declared in CREATE TABLE or ADD COLUMN, and "
       "a CAST does not truncate. Write `VARCHAR` on its own"},
      {"CAST(x AS numeric(10,2))",
       "`NUMERIC(...)` is not supported: a DECIMAL value carries its own scale so that it round-trips without the "
       "catalog, so the column does not fix one. Write `NUMERIC` on its own"},
      {"CAST(x AS timestamp(3))",
       "`TIMESTAMP(...)` is not supported: this dialect has no type qualifiers. Write `TIMESTAMP` on its own"},
      {"CAST(x AS bigserial)",
       "`BIGSERIAL` declares a column, not a value type: write it in CREATE TABLE (`id BIGSERIAL` or `id BIGINT "
       "GENERATED BY DEFAULT AS IDENTITY`), where the column draws from a sequence"},
      {"CONVERT(x USING 5)", "CONVERT(<expr> USING <charset>) names a charset"},
      {"EXTRACT(year d)", "EXTRACT is written `EXTRACT(<field> FROM <value>)`; the FROM is missing"},
      {"EXTRACT('year' FROM d)", "EXTRACT is written `EXTRACT(<field> FROM <value>)`, e.g. EXTRACT(year FROM d)"},
      {"COALESCE(a)",
       "COALESCE takes at least 2 arguments, got 1 — with one argument it is that argument, so a fallback was "
       "probably meant and is missing"},
      {"grouping(dept + 1)", "GROUPING() takes one grouped column"},
      {"grouping(a, b)", "expected `)`, got Some(Sym(','))"},
      {"t + INTERVAL '1.5 day'", "INTERVAL amount `1.5` is not a whole number"},
      {"t + INTERVAL '1 fortnight'",
       "`fortnight` is not an INTERVAL unit: use year, quarter, month, week, day, hour, minute, second, millisecond "
       "or microsecond"},
      {"t + INTERVAL '5 min'",
       "`min` is not an INTERVAL unit: use year, quarter, month, week, day, hour, minute, second, millisecond or "
       "microsecond"},
      {"t + INTERVAL '1'", "INTERVAL '1' is not a list of <number> <unit> pairs, such as '1 day' or '2 months 3 days'"},
      {"t + INTERVAL '1 day 2'",
       "INTERVAL '1 day 2' is not a list of <number> <unit> pairs, such as '1 day' or '2 months 3 days'"},
      {"t + INTERVAL 5", "INTERVAL is written INTERVAL '<n> <unit>', got Some(Int(5))"},
      {"INTERVAL '1 fortnight'",
       "INTERVAL '1 fortnight' is not a list of <number> <unit> pairs, such as '1 day' or '2 months 3 days'"},
      {"t - INTERVAL '-9223372036854775808 days'",
       "INTERVAL amount `-9223372036854775808` cannot be subtracted: its negation is out of range for INT"},
      {"X'abc'", "X'abc' is not a blob literal: write two hex digits per byte, as X'0aff'"},
      {"nextval('s')",
       "`NEXTVAL()` is resolved to a value when the statement reaches the node that serves it, before it is parsed, "
       "so that a replica replays the value rather than drawing its own. It reached the parser unresolved, which "
       "happens on a sharded cluster, inside a view or routine body, and for LASTVAL (use CURRVAL('name')). Send the "
       "statement to a single shard, or supply the value from the client"},
      {"?", "`?` has no value: a stand-alone expression takes no parameters, so write the value into the expression"},
      {"$1", "`$1` has no value: 0 parameter(s) were provided"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), std::string("syntax error: ") + c.message) << c.text;
  EXPECT_EQ(parse_error("foo(x)"), "syntax error: unknown function `foo`: this dialect has " + list + " and COALESCE");
  EXPECT_EQ(parse_error("a + count(b)"),
            "syntax error: the aggregate COUNT(...) cannot be used inside an expression in this release: an aggregate "
            "is computed over a group of rows and an expression is evaluated against one row — project the aggregate "
            "on its own (e.g. SELECT COUNT(x) ... GROUP BY ...) and combine it in the caller");
}

TEST(ExprGrammar, RefusesVolatileCallsThatReachTheParser) {
  EXPECT_TRUE(parse_error("now(1)").starts_with("syntax error: `NOW` is non-deterministic, so it is resolved"));
  EXPECT_TRUE(parse_error("a > CURRENT_DATE").starts_with("syntax error: `CURRENT_DATE` is non-deterministic"));
  EXPECT_TRUE(parse_error("localtime").starts_with("syntax error: `LOCALTIME` is non-deterministic"));
  EXPECT_TRUE(parse_error("clock_timestamp()").starts_with("syntax error: `CLOCK_TIMESTAMP()` is not supported"));
  EXPECT_EQ(parse_to_json("now"), R"({"Column":"now"})");
}

TEST(ExprGrammar, BoundsTheNestingDepth) {
  const std::string too_deep =
      "syntax error: expression is nested too deeply: at most 64 levels of nesting are supported";
  auto repeat = [](std::string_view piece, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
  };
  EXPECT_EQ(parse_error(repeat("(", 100) + "a" + repeat(")", 100)), too_deep);
  EXPECT_EQ(parse_error(repeat("NOT ", 100) + "a"), too_deep);
  EXPECT_EQ(parse_error(repeat("upper(", 100) + "a" + repeat(")", 100)), too_deep);
  EXPECT_EQ(parse_error("a" + repeat(" + a", 100)), too_deep);
  EXPECT_EQ(parse_error("a" + repeat(" OR a", 200000)), too_deep);
  EXPECT_EQ(parse_error("x" + repeat("::int", 100)), too_deep);
  EXPECT_EQ(parse_error("t" + repeat(" + INTERVAL '1 day'", 100)), too_deep);
  EXPECT_TRUE(sql_parse_expression("a" + repeat(" + a", 60)));
  EXPECT_TRUE(sql_parse_expression(repeat("(", 60) + "a" + repeat(")", 60)));
  // A stored expression reads back within the record's 128 levels (a call
  // opens three: its variant, its fields and its argument list); deeper ones
  // are refused by the reader, so the catalog refuses to store them.
  auto fits = sql_parse_expression(repeat("upper(", 42) + "a" + repeat(")", 42));
  ASSERT_TRUE(fits) << fits.error().message();
  auto back = sql_row_expr_from_json_text(sql_row_expr_to_json_text(*fits));
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, *fits);
  auto deep = sql_parse_expression(repeat("upper(", 62) + "a" + repeat(")", 62));
  ASSERT_TRUE(deep) << deep.error().message();
  EXPECT_GT(sql_json_text_depth(sql_row_expr_to_json_text(*deep)), 128);
  auto refused = sql_row_expr_from_json_text(sql_row_expr_to_json_text(*deep));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().message().starts_with("recursion limit exceeded")) << refused.error().message();
}

TEST(ExprGrammar, ArrayLiteralValuesAreJson) {
  auto value = [](std::string_view text) -> std::string {
    auto tokens = sql_tokenize(text);
    if (!tokens) return tokens.error().message();
    SqlParser p(std::move(*tokens));
    auto v = parse_value(p);
    if (!v) return v.error().message();
    return std::string(sql_value_kind_name(v->kind())) + ":" + sql_value_display(*v);
  };
  EXPECT_EQ(value("ARRAY[]"), "Json:[]");
  EXPECT_EQ(value("ARRAY[1, 'a', NULL, TRUE, 1.5]"), "Json:[1,\"a\",null,true,\"1.5\"]");
  EXPECT_EQ(value("ARRAY[ARRAY[1, 2], ARRAY[]]"), "Json:[[1,2],[]]");
  EXPECT_EQ(value("INTERVAL '1 hour 30 minutes'"), "Text:1 hour 30 minutes");
  EXPECT_EQ(value("price"), "syntax error: expected a value, got identifier `price`");
  EXPECT_EQ(value("("), "syntax error: expected a value, got Some(Sym('('))");
  EXPECT_EQ(value(""), "syntax error: expected a value, got None");
}

// Binds placeholders through a parser over `text` with `values`, then runs the end check.
std::string bind(std::string_view text, std::vector<SqlValue> values, SqlNamedParams named = {}) {
  auto tokens = sql_tokenize(text);
  if (!tokens) return tokens.error().message();
  const std::size_t count = values.size();
  SqlParser p(std::move(*tokens), std::move(values), std::move(named));
  auto e = parse_expr(p);
  if (!e) return e.error().message();
  if (auto st = p.check_placeholders(count); !st) return st.error().message();
  return sql_expr_to_sql(*e);
}

TEST(Placeholders, BindWhileParsingAndAreCheckedAtTheEnd) {
  const auto i = [](std::int64_t v) { return SqlValue::from_int(v); };
  EXPECT_EQ(bind("? + ?", {i(1), i(2)}), "1 + 2");
  EXPECT_EQ(bind("? + ?", {i(1)}),
            "syntax error: statement uses 2 `?` placeholder(s) but 1 parameter(s) were provided");
  EXPECT_EQ(bind("? + ?", {i(1), i(2), i(3)}),
            "syntax error: statement uses 2 `?` placeholder(s) but 3 parameter(s) were provided");
  EXPECT_EQ(bind("$2", {i(1), i(2)}), "2");
  EXPECT_EQ(bind("$1 + $1", {i(7)}), "7 + 7");
  EXPECT_EQ(bind("$1", {i(1), i(2)}),
            "syntax error: statement uses 1 $n placeholder(s) but 2 parameter(s) were provided");
  EXPECT_EQ(bind("$3", {i(1), i(2)}), "syntax error: `$3` has no value: 2 parameter(s) were provided");
  const std::string mixed =
      "syntax error: a statement uses either `?` or `$n` placeholders, not both: the two are bound differently (`?` "
      "by position in the text, `$n` by the number written), so mixing them makes which value goes where depend on "
      "the reader";
  EXPECT_EQ(bind("? + $1", {i(1)}), mixed);
  EXPECT_EQ(bind("$1 + ?", {i(1)}), mixed);
  EXPECT_EQ(bind(":id", {}, {{"id", i(5)}}), "5");
  EXPECT_EQ(bind(":id", {}, {{"ID", i(5)}}),
            "syntax error: `:id` has no value: named parameters are sent as one JSON object whose keys are the names");
  EXPECT_EQ(bind(":id", {}, {{"id", i(5)}, {"x", i(1)}}),
            "syntax error: parameter `x` was provided but the statement has no `:x`");
  EXPECT_EQ(bind(":id + ?", {}, {{"id", i(5)}}),
            "syntax error: a statement uses `:name` placeholders or positional ones (`?`, `$n`), not both");
  EXPECT_EQ(bind("'it''s' || ?", {SqlValue::from_text("x'y")}), "'it''s' || 'x''y'");
}

}  // namespace
}  // namespace quorvyn::sql
