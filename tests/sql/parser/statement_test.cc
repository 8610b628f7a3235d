#include <regex>

#include <gtest/gtest.h>

#include "sql/ast/render.h"
#include "sql/ast/walk.h"
#include "sql/parser/calls.h"
#include "sql/parser/drop.h"
#include "sql/parser/entry.h"
#include "sql/parser/table_ref.h"
#include "sql/parser/value_types.h"
#include "sql/parser/volatile.h"
#include "sql/parser/window.h"

namespace quorvyn::sql {
namespace {

SqlParser parser_over(std::string_view text) {
  auto tokens = sql_tokenize(text);
  EXPECT_TRUE(tokens) << text;
  return SqlParser(tokens ? std::move(*tokens) : std::vector<SqlToken>{});
}

TEST(DropStatements, ParseTheirVariants) {
  auto drop = [](std::string_view text) { return sql_parse_statement_plain(text); };
  auto t = drop("DROP TABLE IF EXISTS app.orders");
  ASSERT_TRUE(t) << t.error().message();
  EXPECT_EQ(t->stmt, (decltype(t->stmt){DropTable{"app.orders", true}}));
  ASSERT_TRUE(drop("DROP TABLE orders RESTRICT;"));
  EXPECT_EQ(drop("drop view if exists v")->stmt, (decltype(t->stmt){DropView{"v", true}}));
  EXPECT_EQ(drop("DROP INDEX ix_orders_date")->stmt, (decltype(t->stmt){DropIndex{"ix_orders_date", false}}));
  EXPECT_EQ(drop("DROP SCHEMA IF EXISTS s CASCADE")->stmt,
            (decltype(t->stmt){DropObject{DropObjectKind::Schema, "s", true, true}}));
  EXPECT_EQ(drop("DROP DATABASE d")->stmt,
            (decltype(t->stmt){DropObject{DropObjectKind::Database, "d", false, false}}));

  EXPECT_EQ(drop("DROP TABLE orders CASCADE").error().message(),
            "syntax error: DROP TABLE ... CASCADE runs as a statement of its own, not inside a script: it drops the "
            "dependants first, then the TABLE");
  EXPECT_EQ(drop("DROP INDEX s.ix").error().message(), "syntax error: unexpected trailing token Sym('.')");
  EXPECT_EQ(drop("DROP SEQUENCE s").error().message(),
            "syntax error: expected DROP TABLE, VIEW, INDEX, TYPE, SCHEMA or DATABASE");
  EXPECT_EQ(drop("DROP").error().message(), "syntax error: expected DROP TABLE, VIEW, INDEX, TYPE, SCHEMA or DATABASE");
  EXPECT_TRUE(drop("DROP TRIGGER t").error().message().starts_with("syntax error: DROP TRIGGER is not supported"));
  EXPECT_TRUE(drop("DROP MATERIALIZED VIEW m").error().message().starts_with("syntax error: DROP MATERIALIZED VIEW"));
  EXPECT_EQ(drop("DROP TABLE IF t").error().message(), "syntax error: expected `exists`, got Some(Word(\"t\"))");
  EXPECT_EQ(drop("").error().message(), "syntax error: empty statement");
  EXPECT_EQ(drop("DROP VIEW a DROP VIEW b").error().message(),
            "syntax error: unexpected trailing token Word(\"DROP\")");

  auto script = sql_parse_script_entry("DROP VIEW a;; DROP TABLE b;", {});
  ASSERT_TRUE(script);
  EXPECT_EQ(script->size(), 2u);
  EXPECT_EQ(sql_parse_script_entry(";;", {}).error().message(), "syntax error: empty statement");
  EXPECT_EQ(sql_parse_script_entry("DROP VIEW a DROP", {}).error().message(),
            "syntax error: unexpected trailing token Word(\"DROP\")");
}

Select view_select(std::optional<std::string> alias) {
  Select s;
  s.projection.kind = Projection::Columns{{"a", "b"}};
  s.from = "t";
  s.from_alias = std::move(alias);
  WhereClause where;
  where.disjuncts.push_back(Conjunction{{Predicate{"t.a", CompareOp::Gt, SqlValue::from_int(1), std::nullopt}}, {}});
  s.filter = std::move(where);
  return s;
}

TEST(ViewBodies, StripTheSourceQualifierOrRefuse) {
  auto ok = check_view_body(view_select(std::nullopt));
  ASSERT_TRUE(std::holds_alternative<Select>(ok)) << std::get<std::string>(ok);
  EXPECT_EQ(std::get<Select>(ok).filter->disjuncts[0].predicates[0].column, "a");

  auto refused = check_view_body(view_select("x"));
  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  EXPECT_EQ(std::get<std::string>(refused), "unknown table qualifier `t` in `t.a` (expected `x`)");

  Select expr_pred = view_select("x");
  auto lowered = sql_parse_expression("lower(x.name)");
  ASSERT_TRUE(lowered);
  expr_pred.filter->disjuncts[0].predicates[0] =
      sql_expr_predicate_new(*lowered, CompareOp::Eq, SqlValue::from_text("a"));
  auto rewritten = check_view_body(expr_pred);
  ASSERT_TRUE(std::holds_alternative<Select>(rewritten)) << std::get<std::string>(rewritten);
  EXPECT_EQ(std::get<Select>(rewritten).filter->disjuncts[0].predicates[0].column, "lower(name)");
  EXPECT_FALSE(std::get<Select>(rewritten).from_alias);

  Select avg = view_select(std::nullopt);
  avg.filter.reset();
  avg.projection.kind = Projection::Items{
      {Projected{SelectItem{SelectItem::Column{"dept"}}, std::nullopt},
       Projected{SelectItem{Aggregate{AggFunc::Avg, "salary", std::nullopt, false, std::nullopt, std::nullopt}},
                 std::nullopt}}};
  avg.group_by = {"dept"};
  auto avg_result = check_view_body(avg);
  ASSERT_TRUE(std::holds_alternative<std::string>(avg_result));
  EXPECT_TRUE(std::get<std::string>(avg_result).starts_with("avg(salary) in a view body is not supported"));

  Select ordered = view_select(std::nullopt);
  ordered.order_by.push_back(OrderBy{OrderTarget{OrderTarget::Name{"a"}}});
  EXPECT_TRUE(std::get<std::string>(check_view_body(ordered)).starts_with("ORDER BY without LIMIT"));
  ordered.limit = 10;
  EXPECT_TRUE(std::holds_alternative<Select>(check_view_body(ordered)));

  Select joined = view_select(std::nullopt);
  joined.joins.push_back(Join{});
  joined.order_by = ordered.order_by;
  EXPECT_TRUE(std::get<std::string>(check_view_body(joined)).starts_with("a JOIN in a view body"));

  Select with_expr = view_select(std::nullopt);
  with_expr.projection.kind =
      Projection::Items{{Projected{SelectItem{SelectItem::Expr{*sql_parse_expression("a + 1")}}, std::nullopt}}};
  EXPECT_TRUE(std::get<std::string>(check_view_body(with_expr)).starts_with("the expression `a + 1` is not supported"));

  EXPECT_EQ(strip_view_qualifier("t", "t.a").text, "a");
  EXPECT_FALSE(strip_view_qualifier("t", "T.a").ok);
}

TEST(TableReferences, NamesAliasesAndTheCatalogGuard) {
  auto ref = [](std::string_view text) -> std::string {
    SqlParser p = parser_over(text);
    auto r = parse_table_reference(p);
    if (!r) return r.error().message();
    return r->name + "|" + r->alias.value_or("-");
  };
  EXPECT_EQ(ref("orders"), "orders|-");
  EXPECT_EQ(ref("orders o"), "orders|o");
  EXPECT_EQ(ref("orders AS o"), "orders|o");
  EXPECT_EQ(ref("orders WHERE x"), "orders|-");
  EXPECT_EQ(ref("app.orders"), "app.orders|orders");
  EXPECT_EQ(ref("app.orders x"), "app.orders|x");
  EXPECT_EQ(ref("INFORMATION_SCHEMA.Columns"), "INFORMATION_SCHEMA.Columns|Columns");
  EXPECT_EQ(ref("t natural"), "t|natural");
  EXPECT_EQ(ref("sys"), "sys|-");
  const std::string guard =
      " is not available here: the catalog is exposed as information_schema.tables, .columns, .views, "
      ".table_constraints and .key_column_usage, and by SHOW TABLES, SHOW VIEWS and SHOW COLUMNS FROM <table>";
  EXPECT_EQ(ref("information_schema.routines"), "syntax error: `information_schema`" + guard);
  EXPECT_EQ(ref("pg_catalog.pg_class"), "syntax error: `pg_catalog`" + guard);
  EXPECT_EQ(ref("SYS.objects"), "syntax error: `sys`" + guard);
  EXPECT_EQ(ref("t AS"), "syntax error: expected identifier, got None");
}

TEST(ColumnTypes, ReadLengthsPrecisionArraysAndUserTypes) {
  auto col = [](std::string_view text) -> std::string {
    SqlParser p = parser_over(text);
    auto t = parse_column_type(p);
    if (!t) return t.error().message();
    std::string s(sql_type_name(t->ty));
    if (t->max_len) s += fmt::format(" len={}", *t->max_len);
    if (t->fixed_len) s += " fixed";
    if (t->single) s += " single";
    if (t->array_of) s += fmt::format(" array_of={}", sql_type_name(*t->array_of));
    if (t->user_type) s += " user=" + *t->user_type;
    if (t->serial) s += " serial";
    if (!p.at_end()) s += " rest=" + sql_token_debug(*p.peek());
    return s;
  };
  EXPECT_EQ(col("VARCHAR(255)"), "text len=255");
  EXPECT_EQ(col("CHAR(2)"), "text len=2 fixed");
  EXPECT_EQ(col("CHARACTER VARYING(20)"), "text len=20");
  EXPECT_EQ(col("CHAR"), "text");
  EXPECT_EQ(col("REAL"), "double single");
  EXPECT_EQ(col("FLOAT(24)"), "double single");
  EXPECT_EQ(col("FLOAT(25)"), "double");
  EXPECT_EQ(col("FLOAT"), "double");
  EXPECT_EQ(col("INT[]"), "json array_of=int");
  EXPECT_EQ(col("TEXT[]"), "json array_of=text");
  EXPECT_EQ(col("bigserial"), "bigint serial");
  EXPECT_EQ(col("SERIAL[]"), "int serial rest=Sym('[')");
  EXPECT_EQ(col("Mood"), "text user=Mood");
  EXPECT_EQ(col("VARCHAR(0)"),
            "syntax error: a VARCHAR / CHAR length is a whole number from 1 to 10485760, got Some(Int(0))");
  EXPECT_EQ(col("VARCHAR(10485761)"),
            "syntax error: a VARCHAR / CHAR length is a whole number from 1 to 10485760, got Some(Int(10485761))");
  EXPECT_EQ(col("FLOAT(54)"), "syntax error: FLOAT(p) takes a precision from 1 to 53 bits, got Some(Int(54))");
  const std::string array_msg =
      "syntax error: an array's element type is a plain built-in type in this release, such as INT[] or TEXT[]";
  EXPECT_EQ(col("VARCHAR(5)[]"), array_msg);
  EXPECT_EQ(col("REAL[]"), array_msg);
  EXPECT_EQ(col("mood[]"), array_msg);
  EXPECT_EQ(col("INT(11)"),
            "syntax error: `INT(...)` is not supported: this dialect has no type qualifiers. Write `INT` on its own");
  EXPECT_EQ(col("5"), "syntax error: expected a type, got Some(Int(5))");
}

TEST(Aggregates, ParseCallsAndRefuseWhatTheyCannotDo) {
  auto agg = [](std::string_view text) -> std::string {
    SqlParser p = parser_over(text);
    auto a = parse_aggregate_call(p);
    if (!a) return a.error().message();
    std::string s = sql_render_aggregate_call(*a);
    if (a->expr) s += " [expr]";
    return s;
  };
  EXPECT_EQ(agg("count(*)"), "count(*)");
  EXPECT_EQ(agg("Count(X)"), "count(X)");
  EXPECT_EQ(agg("count(distinct city)"), "count(DISTINCT city)");
  EXPECT_EQ(agg("sum(price * qty)"), "sum(price * qty) [expr]");
  EXPECT_EQ(agg("string_agg(name, ', ')"), "string_agg(name, ', ')");
  EXPECT_EQ(agg("count(*) filter (where x > 0)"), "count(*) FILTER (WHERE x > 0)");
  EXPECT_EQ(agg("sum(distinct x)"),
            "syntax error: SUM(DISTINCT ...) is not supported in this release: only COUNT takes DISTINCT here. For SUM "
            "and AVG it changes the answer and this engine has no de-duplicating accumulator for them; for MIN and MAX "
            "it changes nothing, and accepting a keyword that does nothing invites the belief that it did something");
  EXPECT_EQ(agg("count(distinct *)"),
            "syntax error: COUNT(DISTINCT *) is not valid: DISTINCT counts the distinct values of a column, and `*` "
            "names no column — write COUNT(*) or COUNT(DISTINCT col)");
  EXPECT_EQ(agg("sum(*)"), "syntax error: `*` is only valid in COUNT(*)");
  EXPECT_EQ(agg("string_agg(name)"),
            "syntax error: STRING_AGG is written `STRING_AGG(<text>, '<separator>')`; the separator is missing");
  EXPECT_EQ(agg("string_agg(name, sep)"), "syntax error: STRING_AGG's separator must be a string literal");
  EXPECT_EQ(agg("count(x) filter (x > 0)"), "syntax error: expected `where`, got Some(Word(\"x\"))");
}

TEST(Windows, DefinitionsFramesAndRefusals) {
  auto spec = [](std::string_view text) -> std::string {
    SqlParser p = parser_over(text);
    auto s = parse_window_spec(p);
    if (!s) return s.error().message();
    std::string out = fmt::format("partition={} order={}", fmt::join(s->partition_by, ","), s->order_by.size());
    if (s->frame) {
      out += fmt::format(" frame={}:{}:{}", static_cast<int>(s->frame->start.kind), s->frame->start.offset,
                         static_cast<int>(s->frame->end.kind));
    }
    return out;
  };
  EXPECT_EQ(spec("OVER ()"), "partition= order=0");
  EXPECT_EQ(spec("OVER (PARTITION BY t.dept, region ORDER BY salary DESC)"), "partition=t.dept,region order=1");
  EXPECT_EQ(spec("OVER (ORDER BY a ROWS 2 PRECEDING)"), "partition= order=1 frame=1:2:2");
  EXPECT_EQ(spec("OVER (ROWS BETWEEN 1 PRECEDING AND 1 FOLLOWING)"), "partition= order=0 frame=1:1:3");
  const std::string over_msg =
      "syntax error: OVER must be followed by a window specification in parentheses, e.g. OVER () or OVER (PARTITION "
      "BY dept ORDER BY salary DESC); named windows (OVER w / WINDOW clause) are not supported";
  EXPECT_EQ(spec("OVER w"), over_msg);
  EXPECT_EQ(spec("OVER"), over_msg);
  EXPECT_EQ(spec("OVER (PARTITION BY upper(dept))"), "syntax error: expected `)`, got Some(Sym('('))");
  EXPECT_EQ(spec("OVER (ROWS BETWEEN CURRENT ROW AND 1 PRECEDING)"),
            "syntax error: window frame start `CURRENT ROW` comes after its end `1 PRECEDING`; frame bounds must be "
            "written in order and are not silently swapped");
  EXPECT_EQ(spec("OVER (ROWS UNBOUNDED FOLLOWING)"),
            "syntax error: UNBOUNDED FOLLOWING cannot start a window frame — a frame that starts after every row has "
            "no rows in it");
  const std::string bound_msg =
      "syntax error: expected a window frame bound: UNBOUNDED PRECEDING, <n> PRECEDING, CURRENT ROW, <n> FOLLOWING "
      "or UNBOUNDED FOLLOWING";
  EXPECT_EQ(spec("OVER (ROWS -1 PRECEDING)"), bound_msg);
  EXPECT_EQ(spec("OVER (ROWS 1.5 PRECEDING)"), bound_msg);
  EXPECT_EQ(spec("OVER (GROUPS BETWEEN 1 PRECEDING AND CURRENT ROW)"),
            "syntax error: GROUPS window frames are not supported; use ROWS (physical rows) or RANGE (ORDER BY values) "
            "instead");
  EXPECT_EQ(spec("OVER (ORDER BY 2)"),
            "syntax error: ORDER BY 2 is not supported inside OVER (...): a window's ORDER BY sorts the input rows of "
            "its partition, which have no output positions to number — name the column instead");

  auto refused = [](std::string_view text) { return !refuse_window_function(parser_over(text), "WHERE"); };
  EXPECT_TRUE(refused("rank() over (order by a)"));
  EXPECT_TRUE(refused("sum(x) over (partition by d)"));
  EXPECT_TRUE(refused("lag(x)"));
  EXPECT_FALSE(refused("sum(x)"));
  EXPECT_FALSE(refused("sum((x)) + 1"));
  EXPECT_FALSE(refused("rank"));
  EXPECT_EQ(refuse_window_function(parser_over("RANK() OVER ()"), "HAVING").error().message(),
            "syntax error: window functions are not allowed in HAVING: they are evaluated after WHERE and GROUP BY, so "
            "HAVING cannot see their result (use a subquery if you need to filter on one)");
}

TEST(VolatileRewrite, ReplacesCallsByLiterals) {
  auto rewrite = [](std::string_view text) -> std::optional<std::string> {
    auto r = sql_find_volatile_calls(text);
    EXPECT_TRUE(r) << text << ": " << r.error().message();
    return r ? *r : std::nullopt;
  };
  auto values = rewrite("INSERT INTO t VALUES (now(), random())");
  ASSERT_TRUE(values);
  EXPECT_TRUE(std::regex_match(
      *values, std::regex(R"(INSERT INTO t VALUES \('\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?', 0\.\d{17}\))")))
      << *values;
  auto times = rewrite("SELECT CURRENT_DATE, current_time, NOW( )");
  ASSERT_TRUE(times);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(*times, m, std::regex(R"(SELECT '([^']+)', '([^']+)', '([^']+)')"))) << *times;
  EXPECT_EQ(m[1].str() + "T" + m[2].str(), m[3].str());
  auto uuid = rewrite("SELECT uuid_generate_v4()");
  ASSERT_TRUE(uuid);
  ASSERT_EQ(uuid->size(), std::string("SELECT ''").size() + 36);
  EXPECT_EQ((*uuid)[8 + 14], '4');
  EXPECT_NE(std::string("89ab").find((*uuid)[8 + 19]), std::string::npos);
  EXPECT_FALSE(rewrite("SELECT 'now()'"));
  EXPECT_FALSE(rewrite("SELECT 'it''s now()'"));
  EXPECT_FALSE(rewrite("SELECT now FROM t"));
  EXPECT_FALSE(rewrite("SELECT random(5), now(1), clock_timestamp()"));
  EXPECT_FALSE(rewrite("CREATE TABLE t (ts TIMESTAMP DEFAULT now())"));
  EXPECT_FALSE(rewrite("CREATE TABLE t (ts TIMESTAMP DEFAULT   CURRENT_TIMESTAMP)"));
  auto localtime = rewrite("SELECT localtime FROM t");
  ASSERT_TRUE(localtime);
  EXPECT_TRUE(std::regex_match(*localtime, std::regex(R"(SELECT '\d\d:\d\d:\d\d(\.\d{6})?' FROM t)"))) << *localtime;
  EXPECT_TRUE(rewrite("CREATE TABLE copy AS SELECT now() AS taken"));
  EXPECT_FALSE(rewrite("SELECT \"current_date\", \"now\"() FROM t"));
}

TEST(VolatileRewrite, RefusesToFreezeDefinitions) {
  const char* frozen[] = {
      "CREATE TABLE t (ts TIMESTAMP DEFAULT (now()))",
      "CREATE VIEW recent AS SELECT * FROM t WHERE ts > now()",
      "CREATE TABLE t (ts TIMESTAMP CHECK (ts < CURRENT_TIMESTAMP))",
      "CREATE INDEX ix ON t (a) WHERE ts > now()",
      "ALTER TABLE t ADD COLUMN id UUID DEFAULT (gen_random_uuid())",
      "SELECT 1; CREATE VIEW v AS SELECT random() AS r FROM t",
  };
  for (const char* text : frozen) {
    auto r = sql_find_volatile_calls(text);
    ASSERT_FALSE(r) << text;
    EXPECT_NE(r.error().message().find("cannot be used in a CREATE or ALTER definition"), std::string::npos)
        << r.error().message();
  }
  EXPECT_TRUE(sql_find_volatile_calls("CREATE VIEW v AS SELECT 1; SELECT now()"));
}

TEST(ExprWalks, CollectRenameAndRewriteColumns) {
  auto expr = [](std::string_view text) { return *sql_parse_expression(text); };
  auto names = [](const RowExpr& e) { return fmt::format("{}", fmt::join(sql_expr_columns(e), ",")); };
  EXPECT_EQ(names(expr("a + a * b")), "a,b");
  EXPECT_EQ(names(expr("CASE WHEN x THEN y ELSE x END")), "x,y");
  EXPECT_EQ(names(expr("t.a = a")), "t.a,a");
  RowExpr sum = expr("a + b");
  std::vector<std::string_view> into = {"b"};
  sql_expr_collect_columns(sum, into);
  EXPECT_EQ(fmt::format("{}", fmt::join(into, ",")), "b,a");

  RowExpr renamed = expr("a + t.a");
  sql_expr_rename_column(renamed, "a", "z");
  EXPECT_EQ(sql_expr_to_sql(renamed), "z + t.a");
  RowExpr stripped = expr("t.a = u.b AND T.a = s.t");
  sql_expr_strip_qualifier(stripped, "t");
  EXPECT_EQ(sql_expr_to_sql(stripped), "a = u.b AND T.a = s.t");
  RowExpr conflict = expr("EXCLUDED.qty + items.qty + ITEMS.qty + qty");
  sql_on_conflict_expr_normalize(conflict, "items");
  EXPECT_EQ(sql_expr_to_sql(conflict), "excluded.qty + qty + ITEMS.qty + qty");

  RowExpr partial = expr("a + (b + c)");
  auto st = sql_expr_map_columns(partial, [](std::string_view n) -> base::Result<std::string> {
    if (n == "b") return base::fail(base::EngineError::invalid_request("no b"));
    return "x_" + std::string(n);
  });
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "no b");
  EXPECT_EQ(sql_expr_to_sql(partial), "x_a + (b + c)");

  RowExpr merged = expr("orders.a + b");
  EXPECT_FALSE(sql_merge_rewrite_expr(merged, {"a", "b"}, "orders"));
  EXPECT_EQ(sql_expr_to_sql(merged), "a + b");
  RowExpr wrong = expr("x.a");
  EXPECT_EQ(sql_merge_rewrite_expr(wrong, {"a"}, "orders"), "unknown table qualifier `x` in `x.a` (expected `orders`)");
  RowExpr missing = expr("c");
  EXPECT_EQ(sql_merge_rewrite_expr(missing, {"a"}, "orders"), "no such column `c`");

  const std::vector<SqlValue> vals = {SqlValue::from_int(1), SqlValue::from_int(2), SqlValue::from_int(3)};
  EXPECT_EQ(sql_preds_in("x", vals).size(), 3u);
  EXPECT_EQ(sql_preds_not_in("x", vals).size(), 1u);
  EXPECT_EQ(sql_preds_not_in("x", vals)[0].size(), 3u);
  EXPECT_EQ(sql_preds_all("x", CompareOp::Gt, {vals[0], vals[1]}).size(), 1u);
  EXPECT_EQ(sql_preds_any("x", CompareOp::Gt, {vals[0], vals[1]}).size(), 2u);
  auto lowered = sql_expr_preds_in(expr("lower(n)"), {SqlValue::from_text("a"), SqlValue::from_text("b")});
  ASSERT_EQ(lowered.size(), 2u);
  EXPECT_EQ(lowered[1][0].column, "lower(n)");
  EXPECT_EQ(sql_predicate_columns(lowered[1][0]), std::vector<std::string>{"n"});
  EXPECT_EQ(sql_predicate_columns(Predicate{"price", CompareOp::Eq, SqlValue::null(), std::nullopt}),
            std::vector<std::string>{"price"});
}

}  // namespace
}  // namespace quorvyn::sql
