#include "sql/stats/table_stats.h"

#include <gtest/gtest.h>

#include "sql/catalog/temp_tables.h"
#include "sql/index/index_defs.h"
#include "storage/memory_storage.h"

namespace quorvyn::sql {
namespace {

ColumnSchema column(std::string name, SqlType type) {
  ColumnSchema c;
  c.name = std::move(name);
  c.sql_type = type;
  return c;
}

// A temporary table: ANALYZE reads it from memory like a stored one.
struct TempTable {
  explicit TempTable(TableSchema schema, std::vector<SqlRowValues> rows) : schema_(schema) {
    sql_temp_table_register(std::move(schema), std::make_shared<std::vector<SqlRowValues>>(std::move(rows)));
  }
  ~TempTable() { sql_catalog_scope_pop(); }
  TableSchema schema_;
};

TableSchema two_columns() {
  TableSchema t;
  t.database = "db";
  t.table = "t";
  t.columns = {column("a", SqlType::Int), column("b", SqlType::Text)};
  return t;
}

TEST(SqlTableStats, EmptyTableAndJsonForms) {
  auto s = storage::MemoryStorage::create();
  TempTable t(two_columns(), {});
  auto stats = sql_analyze_table(*s, "db", t.schema_, 42);
  ASSERT_TRUE(stats) << stats.error().message();
  const std::string json = (*s->get(sql_table_stats_key("db", "t")))->payload;
  EXPECT_EQ(json,
            R"({"table":"t","row_count":0,"column_stats":[{"column":"a","distinct_estimate":0,"null_count":0,)"
            R"("min":null,"max":null},{"column":"b","distinct_estimate":0,"null_count":0,"min":null,"max":null}],)"
            R"("updated_at_ms":42})");
  EXPECT_EQ(sql_table_stats_deserialize(*s, "db", "t").value(), *stats);
  EXPECT_FALSE(sql_table_stats_deserialize(*s, "db", "none").value());

  auto arr = sql_table_stats_from_json(R"(["t",1,[["a",null,0,{"Int":1},null]],5])");
  ASSERT_TRUE(arr) << arr.error().message();
  EXPECT_EQ(arr->column_stats[0].min, SqlValue::from_int(1));
  auto short_col = sql_table_stats_from_json(R"(["t",1,[["a",null,0,null]],5])");
  ASSERT_FALSE(short_col);
  EXPECT_TRUE(short_col.error().message().starts_with("invalid length 4, expected struct ColumnStats with 5 elements"))
      << short_col.error().message();
  auto missing = sql_index_stats_from_json(R"({"index_name":"i","entry_count":1})");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().message().starts_with("missing field `updated_at_ms`"));
  auto lenient = sql_index_stats_from_json(R"({"updated_at_ms":1,"x":0,"entry_count":1,"index_name":"i"})");
  ASSERT_TRUE(lenient);
  EXPECT_FALSE(lenient->distinct_estimate);
}

TEST(SqlTableStats, AnalyzeCountsNullsDistinctsAndExtremes) {
  auto s = storage::MemoryStorage::create();
  std::vector<SqlRowValues> rows;
  for (int i = 0; i < 100; ++i) {
    rows.push_back({i < 10 ? SqlValue::null() : SqlValue::from_int(i % 7), SqlValue::from_text(i % 2 ? "a" : "B")});
  }
  TempTable t(two_columns(), std::move(rows));
  SqlIndexSchema by_a;
  by_a.database = "db";
  by_a.table = "t";
  by_a.index_name = "by_a";
  by_a.columns = {"a"};
  ASSERT_TRUE(sql_index_def_put_intent(*s, by_a));
  SqlIndexSchema by_expr = by_a;
  by_expr.index_name = "by_expr";
  by_expr.columns.clear();
  by_expr.expr = RowExpr::column("b");
  ASSERT_TRUE(sql_index_def_put_intent(*s, by_expr));

  auto stats = sql_analyze_table(*s, "db", t.schema_, 7);
  ASSERT_TRUE(stats) << stats.error().message();
  EXPECT_EQ(stats->row_count, 100u);
  const auto& a = stats->column_stats[0];
  EXPECT_EQ(a.null_count, 10u);
  EXPECT_EQ(a.distinct_estimate, 7u);
  EXPECT_EQ(a.min, SqlValue::from_int(0));
  EXPECT_EQ(a.max, SqlValue::from_int(6));
  const auto& b = stats->column_stats[1];
  EXPECT_EQ(b.min, SqlValue::from_text("B"));  // bytes: upper case sorts first
  EXPECT_EQ(b.max, SqlValue::from_text("a"));
  auto idx = sql_index_stats_deserialize(*s, "db", "by_a").value();
  ASSERT_TRUE(idx);
  EXPECT_EQ(idx->entry_count, 90u);
  EXPECT_EQ(idx->distinct_estimate, 7u);
  EXPECT_EQ(idx->updated_at_ms, 7);
  auto expr_idx = sql_index_stats_deserialize(*s, "db", "by_expr").value();
  ASSERT_TRUE(expr_idx);
  EXPECT_EQ(expr_idx->entry_count, 100u);
  EXPECT_FALSE(expr_idx->distinct_estimate);
}

TEST(SqlTableStats, DistinctCountStopsAtTheCap) {
  auto s = storage::MemoryStorage::create();
  std::vector<SqlRowValues> rows;
  rows.reserve(150000);
  for (int i = 0; i < 150000; ++i) rows.push_back({SqlValue::from_int(i)});
  TableSchema schema;
  schema.database = "db";
  schema.table = "big";
  schema.columns = {column("v", SqlType::Int)};
  TempTable t(schema, std::move(rows));
  auto stats = sql_analyze_table(*s, "db", t.schema_, 0);
  ASSERT_TRUE(stats) << stats.error().message();
  EXPECT_EQ(stats->column_stats[0].distinct_estimate, 100000u);
  EXPECT_EQ(stats->column_stats[0].max, SqlValue::from_int(149999));
}

TEST(SqlTableStats, RewriteIntentsFollowRenamesAndDrops) {
  auto s = storage::MemoryStorage::create();
  EXPECT_TRUE(sql_table_stats_rewrite(*s, "db", "t", "u").value().empty());
  EXPECT_FALSE(sql_table_stats_rename_column(*s, "db", "t", "a", "z").value());
  TempTable t(two_columns(), {{SqlValue::from_int(1), SqlValue::null()}});
  ASSERT_TRUE(sql_analyze_table(*s, "db", t.schema_, 1));

  auto moved = sql_table_stats_rewrite(*s, "db", "t", "u").value();
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_FALSE(moved[0].is_put());
  EXPECT_EQ(moved[0].key(), sql_table_stats_key("db", "t"));
  EXPECT_EQ(moved[1].key(), sql_table_stats_key("db", "u"));
  EXPECT_EQ(sql_table_stats_rewrite(*s, "db", "t", "t").value().size(), 1u);

  auto dropped = sql_table_stats_drop_column(*s, "db", "t", "t", "a").value();
  ASSERT_EQ(dropped.size(), 1u);
  auto after = sql_table_stats_from_json(std::get<WriteIntent::Put>(dropped[0].op).value.payload).value();
  ASSERT_EQ(after.column_stats.size(), 1u);
  EXPECT_EQ(after.column_stats[0].column, "b");
  EXPECT_EQ(after.row_count, 1u);

  auto renamed = sql_table_stats_rename_column(*s, "db", "t", "nope", "z").value();
  ASSERT_TRUE(renamed);
  auto same = sql_table_stats_from_json(std::get<WriteIntent::Put>(renamed->op).value.payload).value();
  EXPECT_EQ(same, sql_table_stats_deserialize(*s, "db", "t").value().value());

  auto keys = sql_stats_keys_for_drop("db", "t", {"i1", "i2"});
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[2].key(), sql_index_stats_key("db", "i2"));
  EXPECT_EQ(sql_stats_keys_for_drop("db", "t", {}).size(), 1u);
}

}  // namespace
}  // namespace quorvyn::sql
