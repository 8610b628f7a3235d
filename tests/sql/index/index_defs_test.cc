#include "sql/index/index_defs.h"

#include <gtest/gtest.h>

#include "sql/ast/row_expr_json.h"
#include "storage/memory_storage.h"

namespace quorvyn::sql {
namespace {

SqlIndexSchema plain(std::string table, std::string name, std::vector<std::string> cols) {
  SqlIndexSchema s;
  s.database = "db";
  s.table = std::move(table);
  s.index_name = std::move(name);
  s.columns = std::move(cols);
  return s;
}

TEST(SqlIndexDefsTest, RecordJsonForms) {
  auto a = plain("t", "by_a", {"a"});
  EXPECT_EQ(sql_index_def_to_json(a),
            R"({"database":"db","table":"t","index_name":"by_a","columns":["a"],"unique":false})");

  auto d = plain("t", "u_ab", {"a", "b"});
  d.unique = true;
  d.predicate = {{"c", CompareOp::Gt, SqlValue::from_int(3)}};
  d.deferrable = true;
  d.initially_deferred = true;
  EXPECT_EQ(sql_index_def_to_json(d),
            R"({"database":"db","table":"t","index_name":"u_ab","columns":["a","b"],"unique":true,)"
            R"("predicate":[["c","Gt",{"Int":3}]],"deferrable":true,"initially_deferred":true})");

  auto e = plain("t", "by_expr", {});
  e.predicate_any = {{{"x", CompareOp::Eq, SqlValue::from_text("a")}}, {{"y", CompareOp::IsNull, SqlValue::null()}}};
  e.expr = RowExpr::binary(RowExpr::column("p"), ArithOp::Add, RowExpr::value(SqlValue::from_int(1)));
  const std::string json = sql_index_def_to_json(e);
  EXPECT_EQ(json.find("\"predicate\""), std::string::npos);
  EXPECT_NE(json.find(R"("predicate_any":[[["x","Eq",{"Text":"a"}]],[["y","IsNull","Null"]]],"expr":)"),
            std::string::npos);

  for (const auto* rec : {&a, &d, &e}) {
    auto back = sql_index_def_deserialize(sql_index_def_to_json(*rec));
    ASSERT_TRUE(back.has_value()) << back.error().message();
    EXPECT_EQ(sql_index_def_to_json(*back), sql_index_def_to_json(*rec));
  }
  auto back = sql_index_def_deserialize(json);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE(back->expr.has_value() && *back->expr == *e.expr);
}

TEST(SqlIndexDefsTest, ReaderFormsAndRefusals) {
  const std::string head = R"({"database":"db","table":"t","index_name":"i","columns":[],"unique":false,)";
  struct Case {
    std::string in;
    std::string message;  // without the position
  };
  const std::vector<Case> cases = {
      {R"({"database":"db","table":"t","index_name":"i","columns":[]})", "missing field `unique`"},
      {R"({"database":"db","index_name":"i","columns":[]})", "missing field `table`"},
      {R"({"database":"db","table":"t","index_name":"i","columns":"a","unique":true})",
       "invalid type: string \"a\", expected a sequence"},
      {R"({"database":"db","database":"x"})", "duplicate field `database`"},
      {head + R"("predicate":[["c","Near",{"Int":1}]]})",
       "unknown variant `Near`, expected one of `Eq`, `Neq`, `Lt`, `Lte`, `Gt`, `Gte`, `Like`, `IsNull`, "
       "`IsNotNull`, `ILike`, `Regex`, `RegexCi`"},
      {head + R"("predicate":[["c","eq",{"Int":1}]]})",
       "unknown variant `eq`, expected one of `Eq`, `Neq`, `Lt`, "
       "`Lte`, `Gt`, `Gte`, `Like`, `IsNull`, `IsNotNull`, `ILike`, "
       "`Regex`, `RegexCi`"},
      {head + R"("predicate":[["c","Eq"]]})", "invalid length 2, expected a tuple of size 3"},
      {head + R"("predicate":null})", "invalid type: unit value, expected a sequence"},
      {R"(["db","t","i",[]])", "invalid length 4, expected struct SqlIndexSchema with 10 elements"},
      {R"([1])", "invalid type: integer `1`, expected a string"},
      {R"(7)", "invalid type: integer `7`, expected struct SqlIndexSchema"},
      {R"({"database":)", "EOF while parsing a value"},
  };
  for (const auto& c : cases) {
    auto r = sql_index_def_deserialize(c.in);
    ASSERT_FALSE(r.has_value()) << c.in;
    EXPECT_EQ(r.error().kind(), base::EngineError::Kind::Serde);
    const std::string& m = r.error().message();
    EXPECT_EQ(m.substr(0, m.rfind(" at line ")), c.message) << c.in;
    EXPECT_NE(m.find(" at line 1 column "), std::string::npos) << m;
  }
  auto arr = sql_index_def_deserialize(R"(["db","t","i",["a"],true])");
  ASSERT_TRUE(arr) << arr.error().message();
  EXPECT_TRUE(arr->unique);
  EXPECT_TRUE(arr->predicate.empty() && arr->predicate_any.empty() && !arr->expr && !arr->deferrable);
  auto lenient = sql_index_def_deserialize(head + R"("expr":null,"predicate":[],"if_not_exists":true})");
  ASSERT_TRUE(lenient) << lenient.error().message();
  EXPECT_EQ(sql_index_def_to_json(*lenient),
            R"({"database":"db","table":"t","index_name":"i","columns":[],"unique":false})");
}

TEST(SqlIndexDefsTest, DefinitionsTooDeepToReadBackAreRefused) {
  auto idx = plain("t", "deep", {});
  RowExpr e = RowExpr::column("a");
  for (int i = 0; i < 200; ++i) e = RowExpr::negate(std::move(e));
  idx.expr = e;
  auto r = sql_index_schema_write_json(idx);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), base::EngineError::Kind::InvalidRequest);
  EXPECT_TRUE(r.error().message().starts_with("index `deep` holds an expression nested too deeply"))
      << r.error().message();
}

TEST(SqlIndexDefsTest, StoresReadsAndLists) {
  auto s = storage::MemoryStorage::create();
  auto listed = sql_indexes_all(*s, "db");
  ASSERT_TRUE(listed.has_value());
  EXPECT_TRUE(listed->empty());
  auto missing = sql_index_def_get(*s, "db", "nope");
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->has_value());

  auto intent = sql_index_schema_write_json(plain("t1", "by_c", {"c"}));
  ASSERT_TRUE(intent.has_value());
  EXPECT_EQ(intent->key(), sql_index_def_key("db", "by_c"));
  EXPECT_EQ(std::get<WriteIntent::Put>(intent->op).value.version, 1u);
  EXPECT_FALSE(std::get<WriteIntent::Put>(intent->op).value.expires_at_ms.has_value());
  ASSERT_TRUE(s->commit_batch({*intent}).has_value());
  ASSERT_TRUE(sql_index_def_put_intent(*s, plain("t2", "by_b", {"b"})).has_value());
  ASSERT_TRUE(sql_index_def_put_intent(*s, plain("t1", "by_a", {"a"})).has_value());
  auto other_db = plain("t1", "by_z", {"z"});
  other_db.database = "other";
  ASSERT_TRUE(sql_index_def_put_intent(*s, other_db).has_value());

  auto all = sql_indexes_all(*s, "db");
  ASSERT_TRUE(all.has_value());
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ((*all)[0].index_name, "by_a");
  EXPECT_EQ((*all)[1].index_name, "by_b");
  EXPECT_EQ((*all)[2].index_name, "by_c");
  auto t1 = sql_indexes_of_table(*s, "db", "t1");
  ASSERT_TRUE(t1.has_value());
  ASSERT_EQ(t1->size(), 2u);
  EXPECT_EQ((*t1)[0].index_name, "by_a");
  EXPECT_EQ((*t1)[1].index_name, "by_c");

  // Same name on another table replaces the record: names are unique per database.
  ASSERT_TRUE(sql_index_def_put_intent(*s, plain("t3", "by_a", {"q"})).has_value());
  auto got = sql_index_def_get(*s, "db", "by_a");
  ASSERT_TRUE(got.has_value() && got->has_value());
  EXPECT_EQ((*got)->table, "t3");

  storage::StorageValue junk;
  junk.payload = "{not json";
  junk.version = 1;
  ASSERT_TRUE(s->put(sql_index_def_key("db", "zz"), junk).has_value());
  EXPECT_FALSE(sql_indexes_all(*s, "db").has_value());
  EXPECT_FALSE(sql_indexes_of_table(*s, "db", "t1").has_value());
  EXPECT_FALSE(sql_index_def_get(*s, "db", "zz").has_value());
  EXPECT_TRUE(sql_indexes_all(*s, "other").has_value());
}

TEST(SqlIndexDefsTest, ColumnDependency) {
  auto idx = plain("t", "i", {"a"});
  idx.predicate = {{"p", CompareOp::Eq, SqlValue::from_int(1)}};
  idx.predicate_any = {{{"q", CompareOp::Lt, SqlValue::from_int(1)}}};
  idx.expr = RowExpr::binary(RowExpr::column("e"), ArithOp::Mul, RowExpr::value(SqlValue::from_int(2)));
  for (const char* col : {"a", "p", "q", "e"}) EXPECT_TRUE(sql_index_has_column(idx, col)) << col;
  EXPECT_FALSE(sql_index_has_column(idx, "A"));
  EXPECT_FALSE(sql_index_has_column(idx, "z"));
}

}  // namespace
}  // namespace quorvyn::sql
