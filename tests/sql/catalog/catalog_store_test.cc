#include "sql/catalog/catalog_store.h"

#include <gtest/gtest.h>

#include "sql/index/index_defs.h"
#include "sql/storage/key_codec_marker.h"
#include "storage/memory_storage.h"

namespace quorvyn::sql {
namespace {

void put_table(storage::Storage& s, std::string_view db, std::string_view table, std::string json) {
  storage::StorageValue v;
  v.payload = std::move(json);
  v.version = 1;
  ASSERT_TRUE(s.put(sql_catalog_table_key(db, table), std::move(v)).has_value());
}

std::string table_json(std::string_view name) {
  return fmt::format(
      R"({{"database":"db","table":"{}","columns":[{{"name":"id","sql_type":"int","nullable":false,)"
      R"("default":null}},{{"name":"note","sql_type":"text","nullable":true,"default":{{"Text":"n/a"}}}}],)"
      R"("primary_key":"id","checks":[],"foreign_keys":[],"referenced_by":[],"absent_fills":{{"1":"Null"}}}})",
      name);
}

TEST(SqlCatalogStoreTest, ListsOnlyTheDatabasesTablesInNameOrder) {
  auto s = storage::MemoryStorage::create();
  put_table(*s, "db", "zeta", table_json("zeta"));
  put_table(*s, "db", "Alpha", table_json("Alpha"));
  put_table(*s, "db", "beta", table_json("beta"));
  put_table(*s, "dbx", "other", table_json("other"));  // a database whose name begins with "db"
  auto tables = sql_catalog_tables(*s, "db");
  ASSERT_TRUE(tables.has_value()) << tables.error().message();
  std::vector<std::string> names;
  for (const auto& t : *tables) names.push_back(t.table);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "zeta"}));
  const TableSchema& t = tables->front();
  ASSERT_EQ(t.columns.size(), 2u);
  EXPECT_EQ(t.columns[0].sql_type, SqlType::Int);
  EXPECT_FALSE(t.columns[0].default_value.has_value());
  EXPECT_EQ(t.columns[1].default_value, SqlValue::from_text("n/a"));
  EXPECT_EQ(t.primary_key, "id");
  ASSERT_EQ(t.absent_fills.count(1), 1u);
  EXPECT_TRUE(t.absent_fills.at(1).is_null());
  EXPECT_TRUE(sql_catalog_tables(*s, "empty").value().empty());
}

TEST(SqlCatalogStoreTest, AnUndecodableRecordFailsTheListing) {
  auto s = storage::MemoryStorage::create();
  put_table(*s, "db", "a", table_json("a"));
  for (const char* bad :
       {"not json", R"({"columns":[]})", R"({"table":"b","columns":[{"name":"x","sql_type":"nope"}]})"}) {
    put_table(*s, "db", "b", bad);
    auto r = sql_catalog_tables(*s, "db");
    ASSERT_FALSE(r.has_value()) << bad;
    EXPECT_EQ(r.error().kind(), base::EngineError::Kind::Serde) << bad;
  }
}

TEST(SqlCatalogStoreTest, MarkerSeedOnlyForADatabaseWithNeitherMarkerNorTables) {
  auto s = storage::MemoryStorage::create();
  // A new database starts with version-2 keys.
  ASSERT_TRUE(sql_key_codec_marker_seed(*s, "fresh").has_value());
  EXPECT_EQ((*s->get(sql_key_codec_marker_key("fresh")))->payload, R"({"codec_version":2,"state":"settled"})");
  EXPECT_EQ(sql_key_codec_read_guard(*s, "fresh").value(), true);

  // Tables but no marker: the database keeps its version-1 keys.
  put_table(*s, "old", "t", table_json("t"));
  ASSERT_TRUE(sql_key_codec_marker_seed(*s, "old").has_value());
  EXPECT_FALSE(s->get(sql_key_codec_marker_key("old"))->has_value());
  EXPECT_EQ(sql_key_codec_read_guard(*s, "old").value(), false);

  // An existing marker is never rewritten, even a migrating one.
  const KeyCodecMeta migrating{1, KeyCodecState::Migrating, 1, 2, {}};
  ASSERT_TRUE(sql_key_codec_marker_write(*s, "mid", migrating).has_value());
  ASSERT_TRUE(sql_key_codec_marker_seed(*s, "mid").has_value());
  EXPECT_EQ(sql_key_codec_marker_read(*s, "mid").value(), migrating);

  // A catalog that cannot be read stops the seed instead of guessing.
  put_table(*s, "broken", "t", "{");
  EXPECT_FALSE(sql_key_codec_marker_seed(*s, "broken").has_value());
  EXPECT_FALSE(s->get(sql_key_codec_marker_key("broken"))->has_value());
}

TEST(SqlCatalogStoreTest, MigrationCatalogReadsTablesAndTheirIndexes) {
  auto s = storage::MemoryStorage::create();
  put_table(*s, "db", "b", table_json("b"));
  put_table(*s, "db", "a", table_json("a"));
  for (const char* name : {"b_z", "b_a"}) {
    SqlIndexSchema idx;
    idx.database = "db";
    idx.table = "b";
    idx.index_name = name;
    idx.columns = {"note"};
    ASSERT_TRUE(sql_index_def_put_intent(*s, idx).has_value());
  }
  auto catalog = sql_key_codec_migration_catalog(*s, "db");
  EXPECT_EQ(catalog.tables().value(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(catalog.index_names("b").value(), (std::vector<std::string>{"b_a", "b_z"}));
  EXPECT_TRUE(catalog.index_names("a").value().empty());
}

}  // namespace
}  // namespace quorvyn::sql
