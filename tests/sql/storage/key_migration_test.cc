#include <gtest/gtest.h>

#include "sql/storage/key_codec.h"
#include "sql/storage/key_codec_marker.h"
#include "sql/storage/key_migration.h"
#include "sql/storage/key_v1.h"
#include "sql/storage/row_store.h"
#include "storage/memory_storage.h"
#include "test_util/forwarding_storage.h"

namespace quorvyn::sql {
namespace {

// A durable in-memory store whose batch commit can be made to fail once, as a crash between two tables would.
class CrashingStorage : public test_util::ForwardingStorage {
 public:
  int fail_on_batch = -1;  // index of the commit_batch call that fails
  int batches = 0;

  base::Status commit_batch(std::vector<storage::BatchOp> ops) override {
    if (batches++ == fail_on_batch) return base::fail(base::EngineError::storage("simulated crash"));
    return inner->commit_batch(std::move(ops));
  }
};

storage::StorageKey index_key(const std::string& table, const std::string& index, std::string key) {
  storage::StorageKey k;
  k.database = "db";
  k.model = storage::DataModel::SystemRecord;
  k.ns = fmt::format("sql_index:{}:{}", table, index);
  k.key = std::move(key);
  return k;
}

void seed_v1_table(storage::Storage& s, const std::string& table, bool unique_index) {
  std::vector<WriteIntent> writes;
  for (int i = 1; i <= 3; ++i) {
    const std::string pk = *sql_key_encode_v1(SqlValue::from_int(i));
    writes.push_back(sql_row_put("db", table, pk, fmt::format("row{}", i)));
    if (unique_index) {
      const std::string v = *sql_key_encode_v1(SqlValue::from_text(fmt::format("v{}", i)));
      storage::StorageValue val;
      val.payload = pk;
      val.version = 1;
      writes.push_back(WriteIntent::put(index_key(table, "by_v", v + '\0' + pk), val));
      writes.push_back(WriteIntent::put(index_key(table, "by_v", std::string(1, '\0') + v), val));
    }
  }
  ASSERT_TRUE(sql_storage_commit_writes(s, std::move(writes)).has_value());
}

KeyCodecMigrationCatalog catalog_of(std::vector<std::string> tables) {
  return KeyCodecMigrationCatalog{[tables]() -> base::Result<std::vector<std::string>> { return tables; },
                                  [](const std::string& t) -> base::Result<std::vector<std::string>> {
                                    return t == "a" ? std::vector<std::string>{"by_v"} : std::vector<std::string>{};
                                  }};
}

TEST(SqlKeyMigrationTest, RewritesRowsEntriesAndGuards) {
  CrashingStorage s;
  seed_v1_table(s, "a", true);
  auto out = sql_key_codec_migrate(s, "db", catalog_of({"a"}));
  ASSERT_TRUE(out.has_value()) << out.error().message();
  EXPECT_FALSE(out->already_current);
  EXPECT_EQ(out->migrated, (KeyCodecMigrationCounts{1, 3, 3, 3}));
  EXPECT_EQ(sql_key_codec_read_guard(s, "db").value(), true);
  const std::string pk2 = *sql_key_value_encode(SqlValue::from_int(2));
  EXPECT_EQ(*sql_storage_read_row(s, "db", "a", pk2), std::optional<std::string>("row2"));
  const std::string v2 = *sql_key_value_encode(SqlValue::from_text("v2"));
  auto guard = s.get(index_key("a", "by_v", std::string(1, '\0') + v2));
  ASSERT_TRUE(guard.has_value() && guard->has_value());
  EXPECT_EQ((*guard)->payload, *sql_key_encode_v1(SqlValue::from_int(2)));  // carried over byte for byte
  auto entry = s.get(index_key("a", "by_v", v2 + '\0' + pk2));
  ASSERT_TRUE(entry.has_value() && entry->has_value());
  EXPECT_EQ((*entry)->payload, pk2);
  auto again = sql_key_codec_migrate(s, "db", catalog_of({"a"}));
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->already_current);
}

TEST(SqlKeyMigrationTest, ResumesAfterACrashBetweenTables) {
  CrashingStorage s;
  seed_v1_table(s, "a", true);
  seed_v1_table(s, "b", false);
  s.batches = 0;
  s.fail_on_batch = 2;  // 0: migrating marker, 1: table a, 2: table b
  auto first = sql_key_codec_migrate(s, "db", catalog_of({"a", "b"}));
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error().message(), "simulated crash");
  EXPECT_EQ(sql_key_codec_read_guard(s, "db").error().message(),
            "database `db` has an unfinished SQL key-codec migration from v1 to v2: 1 table(s) were already rewritten, "
            "so reading the database with the v1 codec would silently return wrong or empty results for them. Re-run "
            "the migration to completion, or restore from a backup.");
  s.fail_on_batch = -1;
  auto second = sql_key_codec_migrate(s, "db", catalog_of({"a", "b"}));
  ASSERT_TRUE(second.has_value()) << second.error().message();
  EXPECT_EQ(second->migrated, (KeyCodecMigrationCounts{1, 3, 0, 0}));
  EXPECT_EQ(sql_key_codec_read_guard(s, "db").value(), true);
  auto rows = sql_table_scan_rows(s, "db", "b");
  ASSERT_EQ(rows->size(), 3u);
  for (const auto& r : *rows) EXPECT_TRUE(sql_key_value_decode(r.address.key).has_value());
}

TEST(SqlKeyMigrationTest, RefusesWhatItCannotMigrate) {
  auto mvcc_like = storage::MemoryStorage::create();  // not durable
  auto refused = sql_key_codec_migrate(*mvcc_like, "db", catalog_of({}));
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().message().starts_with("this storage does not provide a durable, all-or-nothing"));
  ASSERT_TRUE(sql_key_codec_marker_write(*mvcc_like, "db", KeyCodecMeta{2, KeyCodecState::Settled, 0, 0, {}}));
  EXPECT_TRUE(sql_key_codec_migrate(*mvcc_like, "db", catalog_of({}))->already_current);

  CrashingStorage s;
  auto empty = sql_key_codec_migrate(s, "db", catalog_of({}));
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->migrated, (KeyCodecMigrationCounts{}));

  CrashingStorage bad;
  ASSERT_TRUE(sql_storage_commit_writes(bad, {sql_row_put("db", "t", "\xFF\xFE", "x")}).has_value());
  auto stopped = sql_key_codec_migrate(bad, "db", catalog_of({"t"}));
  ASSERT_FALSE(stopped.has_value());
  EXPECT_TRUE(
      stopped.error().message().starts_with("table `t`: storage error: cannot decode a V1 SQL key: not valid UTF-8: "
                                            "[ff, fe]. The key is not a valid V1 or V2 key"))
      << stopped.error().message();
}

}  // namespace
}  // namespace quorvyn::sql
