#include "sql/catalog/table_schema.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quorvyn::sql {
namespace {

std::string error_of(std::string_view text) {
  auto r = sql_table_schema_deserialize(text);
  if (r) return "read: " + sql_table_schema_serialize(*r);
  EXPECT_EQ(r.error().kind(), base::EngineError::Kind::Serde);
  return r.error().message();
}

TableSchema id_table() {
  TableSchema t;
  t.database = "db";
  t.table = "t";
  ColumnSchema id;
  id.name = "id";
  id.sql_type = SqlType::BigInt;
  id.nullable = false;
  t.columns.push_back(id);
  t.primary_key = "id";
  return t;
}

TEST(TableSchemaJson, MinimalTableWritesOnlyTheFourKeys) {
  EXPECT_EQ(sql_table_schema_serialize(id_table()),
            R"({"database":"db","table":"t","columns":[{"name":"id","sql_type":"bigint","nullable":false}],)"
            R"("primary_key":"id"})");
  TableSchema none;
  none.database = "d";
  none.table = "x";
  EXPECT_EQ(sql_table_schema_serialize(none), R"({"database":"d","table":"x","columns":[],"primary_key":null})");
}

TEST(TableSchemaJson, EveryFieldRoundTrips) {
  TableSchema t = id_table();
  ColumnSchema c;
  c.name = "code";
  c.sql_type = SqlType::Text;
  c.default_value = SqlValue::from_text("a\"b\n");
  c.max_len = 3;
  c.fixed_len = true;
  c.user_type = "mood";
  c.enum_labels = std::vector<std::string>{};
  c.identity = IdentitySpec{"seq", true};
  t.columns.push_back(c);
  ColumnSchema g;
  g.name = "g";
  g.sql_type = SqlType::Json;
  g.single = true;
  g.array_of = SqlType::Double;
  g.generated = RowExpr::binary(RowExpr::column("id"), ArithOp::Mul, RowExpr::value(SqlValue::from_int(2)));
  t.columns.push_back(g);
  t.checks.push_back(CheckConstraint{
      std::nullopt, RowExpr::compare(RowExpr::column("id"), CompareOp::Gt, RowExpr::value(SqlValue::from_int(0)))});
  t.checks.push_back(CheckConstraint{"named", RowExpr::value(SqlValue::from_bool(true))});
  ForeignKey fk;
  fk.name = "fk";
  fk.column = "code";
  fk.parent_table = "p";
  fk.parent_column = "c";
  fk.on_delete = ReferentialAction::Cascade;
  fk.on_update = ReferentialAction::SetDefault;
  fk.deferrable = true;
  t.foreign_keys.push_back(fk);
  t.referenced_by.push_back(ForeignKeyRef{"child", "child_fk"});
  t.absent_fills[10] = SqlValue::from_finite_double(1e16);
  t.absent_fills[2] = SqlValue::null();
  const std::string json = sql_table_schema_serialize(t);
  EXPECT_NE(json.find(R"("absent_fills":{"2":"Null","10":{"Double":1e+16}})"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("enum_labels":[],"identity":{"sequence":"seq","always":true})"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("on_delete":"Cascade","on_update":"SetDefault","deferrable":true})"), std::string::npos);
  auto back = sql_table_schema_deserialize(json);
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, t);
  EXPECT_EQ(sql_table_schema_serialize(*back), json);
}

TEST(TableSchemaJson, ReaderAcceptsLenientForms) {
  // Object members in any order, unknown members at every level, nulls for optionals.
  auto t = sql_table_schema_deserialize(
      R"( {"columns":[{"nullable":true,"x":1,"sql_type":"int","name":"a","default":null,"fixed_len":false,)"
      R"("enum_labels":null}],"table":"t","extra":{"deep":[1]},"database":"d"} )");
  ASSERT_TRUE(t) << t.error().message();
  EXPECT_FALSE(t->primary_key);
  EXPECT_TRUE(t->checks.empty() && t->foreign_keys.empty() && t->referenced_by.empty() && t->absent_fills.empty());
  EXPECT_FALSE(t->columns[0].default_value);
  EXPECT_EQ(sql_table_schema_serialize(*t),
            R"({"database":"d","table":"t","columns":[{"name":"a","sql_type":"int","nullable":true}],)"
            R"("primary_key":null})");
  // Array form: four elements with a null primary key load.
  auto arr = sql_table_schema_deserialize(R"(["d","t",[["a","int",true]],null])");
  ASSERT_TRUE(arr) << arr.error().message();
  EXPECT_EQ(arr->columns[0].name, "a");
  // A repeated fill position keeps the later value; max_len 0 is read.
  auto fills = sql_table_schema_deserialize(
      R"({"database":"d","table":"t","columns":[{"name":"a","sql_type":"text","nullable":true,"max_len":0}],)"
      R"("absent_fills":{"1":{"Int":1},"1":{"Int":2}}})");
  ASSERT_TRUE(fills) << fills.error().message();
  EXPECT_EQ(fills->absent_fills.at(1), SqlValue::from_int(2));
  EXPECT_EQ(fills->columns[0].max_len, 0u);
}

TEST(TableSchemaJson, ReaderRefusals) {
  struct Case {
    std::string in;
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"(["d","t",[]])", "invalid length 3, expected struct TableSchema with 8 elements at line 1 column 12"},
      {R"({"database":"d","table":"t","columns":[{"name":"a","sql_type":"int","nullable":true}],"foreign_keys":[)"
       R"({"name":"f","column":"a","parent_table":"p","parent_column":"b","on_delete":"cascade","on_update":"Cascade"}]})",
       "unknown variant `cascade`, expected one of `NoAction`, `Restrict`, `Cascade`, `SetNull`, `SetDefault` at line "
       "1 "
       "column 187"},
      {R"({"database":"d","table":"t"})", "missing field `columns` at line 1 column 28"},
      {R"({"database":"d","table":"t","columns":[],"columns":[]})", "duplicate field `columns` at line 1 column 50"},
      {R"({"database":"d","table":"t","columns":[]} x)", "trailing characters at line 1 column 43"},
      {R"({"database":"d","table":"t","columns":[{"name":"a","sql_type":"int","nullable":null}]})",
       "invalid type: unit value, expected a boolean at line 1 column 83"},
      {R"({"database":"d","table":"t","columns":[{"name":"a","sql_type":"int","nullable":true,"max_len":4294967296}]})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 104"},
      {R"({"database":"d","table":"t","columns":[],"checks":[[]]})",
       "invalid length 1, expected struct CheckConstraint with 2 elements at line 1 column 53"},
      {R"(7)", "invalid type: integer `7`, expected struct TableSchema at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(c.in), c.message) << c.in;
  std::string deep = R"({"database":"d","table":"t","columns":[],"checks":[{"expr":)";
  for (int i = 0; i < 130; ++i) deep += R"({"Not":)";
  deep += R"({"Column":"a"})";
  EXPECT_TRUE(error_of(deep).starts_with("recursion limit exceeded")) << error_of(deep);
}

}  // namespace
}  // namespace quorvyn::sql
