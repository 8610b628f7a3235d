#include "sql/catalog/catalog_store.h"

#include <gtest/gtest.h>

#include "sql/catalog/temp_tables.h"
#include "sql/index/index_defs.h"
#include "sql/storage/key_codec_marker.h"
#include "storage/memory_storage.h"

namespace quorvyn::sql {
namespace {

ColumnSchema column(std::string name, SqlType type, bool nullable = true) {
  ColumnSchema c;
  c.name = std::move(name);
  c.sql_type = type;
  c.nullable = nullable;
  return c;
}

TableSchema table(std::string name, std::vector<ColumnSchema> cols, std::string db = "db") {
  TableSchema t;
  t.database = std::move(db);
  t.table = std::move(name);
  t.columns = std::move(cols);
  if (!t.columns.empty()) t.primary_key = t.columns.front().name;
  return t;
}

TableSchema abc() {
  return table("t", {column("a", SqlType::Int, false), column("b", SqlType::Text), column("c", SqlType::Text)});
}

void put_raw(storage::Storage& s, storage::StorageKey key, std::string payload) {
  storage::StorageValue v;
  v.payload = std::move(payload);
  v.version = 1;
  ASSERT_TRUE(s.put(std::move(key), std::move(v)));
}

std::string refusal(storage::Storage& s, const TableSchema& next, std::optional<std::size_t> rename = std::nullopt) {
  auto r = sql_catalog_table_intent(s, next, rename);
  if (r) return "";
  EXPECT_EQ(r.error().kind(), base::EngineError::Kind::InvalidRequest);
  return r.error().message();
}

TEST(SqlCatalogStoreTest, TablesAreListedByNameAndAnyCorruptRecordFailsTheListing) {
  auto s = storage::MemoryStorage::create();
  for (const char* name : {"zeta", "Alpha", "beta"}) ASSERT_TRUE(sql_catalog_put_table_intent(*s, table(name, {})));
  ASSERT_TRUE(sql_catalog_put_table_intent(*s, table("other", {}, "dbx")));  // a database named with db's prefix
  auto tables = sql_catalog_tables(*s, "db");
  ASSERT_TRUE(tables) << tables.error().message();
  std::vector<std::string> names;
  for (const auto& t : *tables) names.push_back(t.table);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "zeta"}));
  EXPECT_TRUE(sql_catalog_tables(*s, "empty").value().empty());

  put_raw(*s, sql_catalog_table_key("db", "beta"), R"({"database":"db","table":"beta"})");
  auto broken = sql_catalog_tables(*s, "db");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind(), base::EngineError::Kind::Serde);
  EXPECT_EQ(broken.error().message(), "missing field `columns` at line 1 column 32");
  EXPECT_FALSE(sql_catalog_table(*s, "db", "beta"));
  EXPECT_TRUE(sql_catalog_table(*s, "db", "zeta").value().has_value());
}

TEST(SqlCatalogStoreTest, TemporaryTablesShadowStoredOnesAndAreNotListed) {
  auto s = storage::MemoryStorage::create();
  ASSERT_TRUE(sql_catalog_put_table_intent(*s, abc()));
  auto rows = std::make_shared<std::vector<SqlRowValues>>();
  sql_temp_table_register(table("t", {column("x", SqlType::Int)}), rows);
  sql_temp_table_register(table("t", {column("y", SqlType::Int)}), rows);
  sql_temp_table_register(table("t", {column("z", SqlType::Int)}, "other"), rows);
  EXPECT_EQ(sql_catalog_table(*s, "db", "t").value()->columns[0].name, "y");
  EXPECT_EQ(sql_catalog_tables(*s, "db").value().at(0).columns.size(), 3u);
  sql_catalog_scope_pop();  // the other database's table
  sql_catalog_scope_pop();
  EXPECT_EQ(sql_catalog_table(*s, "db", "t").value()->columns[0].name, "x");
  // The temporary definition counts as the current one for the column check.
  EXPECT_NE(refusal(*s, abc()), "");
  sql_catalog_scope_pop();
  EXPECT_EQ(sql_catalog_table(*s, "db", "t").value()->columns.size(), 3u);
  sql_catalog_scope_pop();  // popping an empty stack does nothing
  EXPECT_EQ(sql_temp_table_count(), 0u);

  ViewSchema v{"db", "v", "SELECT 1", std::nullopt};
  ASSERT_TRUE(sql_view_serialize(*s, v));
  EXPECT_EQ(sql_temp_views_push({ViewSchema{"db", "v", "SELECT 2", std::nullopt}, ViewSchema{"db", "w", "x", {}}}), 2u);
  EXPECT_EQ(sql_catalog_view(*s, "db", "v").value()->select_sql, "SELECT 2");
  EXPECT_EQ(sql_catalog_views(*s, "db").value().size(), 1u);
  sql_temp_views_pop(5);
  EXPECT_EQ(sql_temp_view_count(), 0u);
  EXPECT_EQ(sql_catalog_view(*s, "db", "v").value()->select_sql, "SELECT 1");
  EXPECT_TRUE(sql_view_delete(*s, "db", "v").value());
  EXPECT_FALSE(sql_view_delete(*s, "db", "v").value());
  EXPECT_FALSE(sql_catalog_view(*s, "db", "v").value());
}

TEST(SqlCatalogStoreTest, ColumnRewritesThatChangeStoredRowsAreRefused) {
  auto s = storage::MemoryStorage::create();
  ASSERT_TRUE(sql_catalog_put_table_intent(*s, abc()));

  auto appended = abc();
  appended.columns.push_back(column("d", SqlType::Bool));
  EXPECT_EQ(refusal(*s, appended), "");

  auto dropped = abc();
  dropped.columns.pop_back();
  EXPECT_EQ(refusal(*s, dropped),
            "catalog: refusing to rewrite the columns of `db`.`t`: the new sequence has 2 columns where 3 are "
            "persisted, so it drops at least one. A stored row is decoded by column position and a schema write does "
            "not rewrite rows, so only appending columns keeps every row already on disk meaning what it meant. "
            "persisted = [a: Int NOT NULL, b: Text, c: Text]; offered = [a: Int NOT NULL, b: Text] (ADR-0036)");

  auto swapped = abc();
  std::swap(swapped.columns[0], swapped.columns[1]);
  EXPECT_NE(refusal(*s, swapped).find("position 0 holds `a: Int NOT NULL` but the new sequence puts `b: Text` there"),
            std::string::npos);

  auto renamed = abc();
  renamed.columns[1].name = "bee";
  EXPECT_EQ(refusal(*s, renamed, 1), "");
  EXPECT_NE(refusal(*s, renamed).find("position 1 holds `b: Text` but the new sequence puts `bee: Text` there"),
            std::string::npos);

  auto defaulted = abc();
  defaulted.columns[2].default_value = SqlValue::from_text("x");
  EXPECT_NE(refusal(*s, defaulted).find("puts `c: Text DEFAULT x` there"), std::string::npos);
  defaulted.absent_fills[2] = SqlValue::null();  // rows without c keep yielding NULL
  EXPECT_EQ(refusal(*s, defaulted), "");

  auto not_null = abc();
  not_null.columns[1].nullable = false;
  EXPECT_EQ(refusal(*s, not_null), "");
}

TEST(SqlCatalogStoreTest, DefinitionsTooDeepToReadBackAreRefused) {
  auto s = storage::MemoryStorage::create();
  auto t = abc();
  RowExpr e = RowExpr::column("a");
  for (int i = 0; i < 130; ++i) e = RowExpr::negate(std::move(e));
  t.checks.push_back(CheckConstraint{std::nullopt, e});
  auto r = sql_catalog_table_intent(*s, t, std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), base::EngineError::Kind::InvalidRequest);
  EXPECT_TRUE(r.error().message().starts_with("table `t` holds an expression nested too deeply"))
      << r.error().message();
  t.checks.back().expr = RowExpr::column("a");
  for (int i = 0; i < 120; ++i) t.checks.back().expr = RowExpr::negate(std::move(t.checks.back().expr));
  ASSERT_TRUE(sql_catalog_put_table_intent(*s, t));
  EXPECT_EQ(sql_catalog_table(*s, "db", "t").value()->checks.size(), 1u);
}

TEST(SqlCatalogStoreTest, PlacementsObjectsAndDatabases) {
  auto s = storage::MemoryStorage::create();
  EXPECT_EQ(sql_placement_get(*s, "db", "a").value(), "a");
  auto first = sql_placement_rename_intent(*s, "db", "a", "b");
  ASSERT_TRUE(first);
  ASSERT_EQ(first->size(), 2u);
  EXPECT_FALSE((*first)[0].is_put());
  EXPECT_EQ((*first)[0].key(), sql_placement_key("db", "a"));
  ASSERT_TRUE((*first)[1].is_put());
  EXPECT_EQ(std::get<WriteIntent::Put>((*first)[1].op).value.payload, "a");
  ASSERT_TRUE(s->commit_batch(*first));
  EXPECT_EQ(sql_placement_get(*s, "db", "b").value(), "a");
  auto back = sql_placement_rename_intent(*s, "db", "b", "a");
  ASSERT_TRUE(back);
  EXPECT_FALSE((*back)[0].is_put());
  EXPECT_FALSE((*back)[1].is_put());
  EXPECT_EQ((*back)[1].key(), sql_placement_key("db", "a"));
  put_raw(*s, sql_placement_key("db", "bad"), std::string("\xff\xfe", 2));
  auto bad = sql_placement_get(*s, "db", "bad");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), base::EngineError::Kind::Serde);

  EXPECT_EQ(sql_object_key("db", "TRIGGER", "audit").key, "TRIGGER:audit");
  for (const char* kind : {"TYPE", "RLS", "FUNCTION"}) {
    SqlObject o;
    o.database = "db";
    o.kind = kind;
    o.name = "n";
    ASSERT_TRUE(s->commit_batch({sql_object_to_json(o).value()}));
  }
  auto objects = sql_catalog_objects(*s, "db");
  ASSERT_TRUE(objects);
  ASSERT_EQ(objects->size(), 3u);
  EXPECT_EQ((*objects)[0].kind, "FUNCTION");
  EXPECT_EQ((*objects)[2].kind, "TYPE");
  EXPECT_EQ(sql_catalog_object(*s, "db", "RLS", "n").value()->kind, "RLS");
  EXPECT_FALSE(sql_catalog_object(*s, "db", "RLS", "m").value());

  auto entry = sql_database_entry_key("zz", true);
  ASSERT_TRUE(entry.is_put());
  EXPECT_EQ(std::get<WriteIntent::Put>(entry.op).value.payload, "");
  EXPECT_EQ(std::get<WriteIntent::Put>(entry.op).value.version, 1u);
  EXPECT_FALSE(sql_database_entry_key("zz", false).is_put());
  ASSERT_TRUE(s->commit_batch({entry, sql_database_entry_key("aa", true)}));
  put_raw(*s, sql_system_record_key("_system", "sql_databases", std::string("b\xff", 2)), "");
  EXPECT_EQ(sql_databases_list(*s).value(), (std::vector<std::string>{"aa", "b\xEF\xBF\xBD", "zz"}));
}

TEST(SqlCatalogStoreTest, MarkerInitOnlyForADatabaseWithNeitherMarkerNorTables) {
  auto s = storage::MemoryStorage::create();
  ASSERT_TRUE(sql_key_codec_marker_init(*s, "fresh"));
  EXPECT_EQ((*s->get(sql_key_codec_marker_key("fresh")))->payload, R"({"codec_version":2,"state":"settled"})");
  ASSERT_TRUE(sql_catalog_put_table_intent(*s, table("t", {}, "old")));
  ASSERT_TRUE(sql_key_codec_marker_init(*s, "old"));
  EXPECT_FALSE(s->get(sql_key_codec_marker_key("old"))->has_value());
  put_raw(*s, sql_catalog_table_key("broken", "t"), "{");
  EXPECT_FALSE(sql_key_codec_marker_init(*s, "broken"));
  EXPECT_FALSE(s->get(sql_key_codec_marker_key("broken"))->has_value());
}

TEST(SqlCatalogStoreTest, MigrationCatalogReadsTablesAndTheirIndexes) {
  auto s = storage::MemoryStorage::create();
  ASSERT_TRUE(sql_catalog_put_table_intent(*s, table("b", {})));
  ASSERT_TRUE(sql_catalog_put_table_intent(*s, table("a", {})));
  for (const char* name : {"b_z", "b_a"}) {
    SqlIndexSchema idx;
    idx.database = "db";
    idx.table = "b";
    idx.index_name = name;
    idx.columns = {"note"};
    ASSERT_TRUE(sql_index_def_put_intent(*s, idx));
  }
  auto catalog = sql_key_codec_migration_catalog(*s, "db");
  EXPECT_EQ(catalog.tables().value(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(catalog.index_names("b").value(), (std::vector<std::string>{"b_a", "b_z"}));
  EXPECT_TRUE(catalog.index_names("a").value().empty());
}

}  // namespace
}  // namespace quorvyn::sql
