#include "sql/foreign/information_schema.h"

#include <gtest/gtest.h>

#include "sql/catalog/catalog_store.h"
#include "sql/catalog/temp_tables.h"
#include "sql/foreign/foreign_source.h"
#include "sql/index/index_defs.h"
#include "storage/memory_storage.h"

namespace quorvyn::sql {
namespace {

using Json = nlohmann::json;

class FakeSource : public ForeignRowSource {
 public:
  base::Result<std::optional<JsonRowSet>> fetch_rows(storage::Storage&, std::string_view, std::string_view name,
                                                     const model::Principal* principal) override {
    asked.emplace_back(name);
    seen_principal = principal ? principal->username : "";
    if (name == "doc__missing") return std::optional<JsonRowSet>{};
    if (name == "doc__huge")
      return std::optional<JsonRowSet>{JsonRowSet{{}, std::vector<Json>(100001, Json{{"a", 1}})}};
    return std::optional<JsonRowSet>{JsonRowSet{{"_id"}, {Json{{"_id", "1"}, {"total", 5}}}}};
  }
  std::vector<std::string> asked;
  std::string seen_principal;
};

ColumnSchema column(std::string name, SqlType type, bool nullable = true) {
  ColumnSchema c;
  c.name = std::move(name);
  c.sql_type = type;
  c.nullable = nullable;
  return c;
}

class InformationSchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_ = storage::MemoryStorage::create();
    TableSchema t;
    t.database = "db";
    t.table = "t";
    t.columns = {column("a", SqlType::Int, false), column("b", SqlType::Text), column("__pk", SqlType::Text),
                 column("c", SqlType::BigInt), column("__fk__b__c", SqlType::Text)};
    t.columns[1].max_len = 10;
    t.columns[1].default_value = SqlValue::from_text("x");
    t.columns[2].generated = RowExpr::concat(RowExpr::column("c"), RowExpr::column("a"));
    t.primary_key = "__pk";
    t.checks.push_back(CheckConstraint{std::nullopt, RowExpr::column("a")});
    t.checks.push_back(CheckConstraint{std::nullopt, RowExpr::column("c")});
    ForeignKey fk;
    fk.name = "t_b_fkey";
    fk.column = "b";
    fk.parent_table = "p";
    fk.parent_column = "id";
    t.foreign_keys.push_back(fk);
    ASSERT_TRUE(sql_catalog_put_table_intent(*s_, t));
    TableSchema hidden = t;
    hidden.table = "__lateral";
    ASSERT_TRUE(sql_catalog_put_table_intent(*s_, hidden));
    SqlIndexSchema u;
    u.database = "db";
    u.table = "t";
    u.index_name = "t_b_key";
    u.columns = {"b"};
    u.unique = true;
    ASSERT_TRUE(sql_index_def_put_intent(*s_, u));
    ASSERT_TRUE(sql_view_serialize(*s_, ViewSchema{"db", "__v", "SELECT 1", std::nullopt}));
  }
  void TearDown() override {
    sql_install_foreign_source(nullptr);
    EXPECT_EQ(sql_temp_table_count(), 0u);
  }

  std::vector<SqlRowValues> rows_of(const std::string& name) {
    auto t = sql_temp_table_lookup("db", name);
    EXPECT_TRUE(t) << name;
    return t ? *t->rows : std::vector<SqlRowValues>{};
  }

  std::string refusal(std::string_view text) {
    auto r = sql_information_schema(*s_, "db", text);
    if (r) return "";
    return r.error().message();
  }

  std::shared_ptr<storage::Storage> s_;
};

TEST_F(InformationSchemaTest, FindsTheNamesTheTextMentions) {
  EXPECT_TRUE(sql_virtual_table_names("SELECT * FROM t WHERE x = 'doc__a'").empty());
  EXPECT_EQ(sql_virtual_table_names("SELECT * FROM Doc__B, doc__b, vec__v JOIN graph__ g, cache__k WHERE y = "
                                    "'information_schema.views' AND INFORMATION_SCHEMA.Tables.x = 1 "
                                    "AND information_schema.columns IS NULL OR information_schema.tables"),
            (std::vector<std::string>{"doc__b", "vec__v", "cache__k", "information_schema.columns",
                                      "information_schema.tables", "information_schema.views"}));
  auto none = sql_information_schema(*s_, "db", "SELECT 1");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->count(), 0u);
}

TEST_F(InformationSchemaTest, ViewsDescribeTheStoredCatalog) {
  auto scope = sql_information_schema(
      *s_, "db",
      "SELECT * FROM information_schema.columns, information_schema.tables, information_schema.table_constraints, "
      "information_schema.key_column_usage, information_schema.views");
  ASSERT_TRUE(scope) << scope.error().message();
  EXPECT_EQ(scope->count(), 5u);

  auto cols = sql_temp_table_lookup("db", "information_schema.columns");
  ASSERT_TRUE(cols);
  EXPECT_EQ(sql_table_column_names(cols->schema),
            (std::vector<std::string>{"table_catalog", "table_schema", "table_name", "column_name", "ordinal_position",
                                      "data_type", "is_nullable", "column_default", "character_maximum_length",
                                      "is_generated", "is_identity"}));
  ASSERT_EQ(cols->rows->size(), 3u);
  const auto& c_row = (*cols->rows)[2];
  EXPECT_EQ(c_row[3], SqlValue::from_text("c"));
  EXPECT_EQ(c_row[4], SqlValue::from_int(3));
  EXPECT_EQ(c_row[5], SqlValue::from_text("BIGINT"));
  EXPECT_EQ((*cols->rows)[0][6], SqlValue::from_text("NO"));
  EXPECT_EQ((*cols->rows)[1][7], SqlValue::from_text("x"));
  EXPECT_EQ((*cols->rows)[1][8], SqlValue::from_int(10));
  EXPECT_EQ(cols->schema.columns[8].sql_type, SqlType::BigInt);

  auto tables = rows_of("information_schema.tables");
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0][2], SqlValue::from_text("t"));
  EXPECT_EQ(tables[1][2], SqlValue::from_text("__v"));
  EXPECT_EQ(tables[1][3], SqlValue::from_text("VIEW"));

  auto constraints = rows_of("information_schema.table_constraints");
  std::vector<std::string> names;
  for (const auto& r : constraints) names.push_back(r[1].as_text() + "/" + r[2].as_text());
  EXPECT_EQ(names, (std::vector<std::string>{"t_pkey/PRIMARY KEY", "t_b_fkey/FOREIGN KEY", "t_b_key/UNIQUE",
                                             "t_check1/CHECK", "t_check2/CHECK"}));
  auto usage = rows_of("information_schema.key_column_usage");
  ASSERT_EQ(usage.size(), 4u);
  EXPECT_EQ(usage[0][2], SqlValue::from_text("c"));
  EXPECT_EQ(usage[1][2], SqlValue::from_text("a"));
  EXPECT_EQ(usage[1][3], SqlValue::from_int(2));
  scope->release();
  EXPECT_EQ(sql_temp_table_count(), 0u);
}

TEST_F(InformationSchemaTest, EmptyDatabaseGivesEmptyTextTables) {
  auto scope = sql_information_schema(*s_, "nothing", "SELECT * FROM information_schema.columns");
  ASSERT_TRUE(scope);
  auto cols = sql_temp_table_lookup("nothing", "information_schema.columns");
  ASSERT_TRUE(cols);
  EXPECT_TRUE(cols->rows->empty());
  for (const auto& c : cols->schema.columns) EXPECT_EQ(c.sql_type, SqlType::Text);
}

TEST_F(InformationSchemaTest, WritesToVirtualTablesAreRefused) {
  const std::string doc_msg = "`doc__orders` is a read-only view of another model's data; write through that model";
  EXPECT_EQ(refusal("DELETE FROM doc__orders"), doc_msg);
  EXPECT_EQ(refusal("INSERT  INTO doc__orders VALUES (1)"), doc_msg);
  EXPECT_EQ(refusal("UPDATE doc__orders SET a = 1"), doc_msg);
  // Spacing the text check does not expect is caught by the parsed target.
  EXPECT_EQ(refusal("INSERT INTO  doc__orders VALUES (1)"), doc_msg);
  EXPECT_EQ(refusal("UPDATE\n  doc__orders SET a = 1"), doc_msg);
  EXPECT_EQ(refusal("DELETE\tFROM\n\ndoc__orders WHERE a = 1"), doc_msg);
  EXPECT_EQ(refusal("INSERT INTO information_schema.tables VALUES (1)"),
            "`information_schema.tables` is a read-only view of another model's data; write through that model");
  auto fake = std::make_shared<FakeSource>();
  sql_install_foreign_source(fake);
  EXPECT_EQ(refusal("INSERT INTO t SELECT * FROM doc__orders"), "");
  EXPECT_EQ(refusal("DELETE FROM t WHERE a IN (SELECT _id FROM doc__orders)"), "");
  EXPECT_EQ(sql_temp_table_count(), 0u);
}

TEST_F(InformationSchemaTest, ForeignTablesComeFromTheSource) {
  EXPECT_EQ(refusal("SELECT * FROM doc__orders"), "SQL over document, vector and graph data needs the server runtime");
  auto fake = std::make_shared<FakeSource>();
  sql_install_foreign_source(fake);
  model::Principal alice{"alice", {}, {}};
  {
    auto scope = sql_information_schema(*s_, "db", "SELECT * FROM DOC__Orders, information_schema.tables", &alice);
    ASSERT_TRUE(scope) << scope.error().message();
    EXPECT_EQ(scope->count(), 2u);
    EXPECT_EQ(fake->seen_principal, "alice");
    auto t = sql_temp_table_lookup("db", "doc__orders");
    ASSERT_TRUE(t);
    EXPECT_EQ(sql_table_column_names(t->schema), (std::vector<std::string>{"_id", "total"}));
  }
  EXPECT_EQ(sql_temp_table_count(), 0u);

  // A stored table of that name is what the text means.
  TableSchema stored;
  stored.database = "db";
  stored.table = "doc__stored";
  ASSERT_TRUE(sql_catalog_put_table_intent(*s_, stored));
  auto scope = sql_information_schema(*s_, "db", "SELECT * FROM doc__stored");
  ASSERT_TRUE(scope);
  EXPECT_EQ(scope->count(), 0u);

  // Failures after a registration leave the stack as it was.
  EXPECT_EQ(refusal("SELECT * FROM doc__a, doc__missing"), "`doc__missing` names no collection or graph");
  EXPECT_EQ(sql_temp_table_count(), 0u);
  EXPECT_EQ(refusal("SELECT * FROM information_schema.views, doc__huge"),
            "`doc__huge` holds more than 100000 records, too many to bring into one SQL statement");
  EXPECT_EQ(sql_temp_table_count(), 0u);
}

}  // namespace
}  // namespace quorvyn::sql
