#include <gtest/gtest.h>

#include "sql/catalog/temp_tables.h"
#include "sql/storage/key_codec.h"
#include "sql/storage/row_store.h"
#include "sql/storage/statement_checks.h"
#include "sql/types/row_payload.h"
#include "storage/memory_storage.h"
#include "test_util/forwarding_storage.h"

namespace quorvyn::sql {
namespace {

// Delegates to a MemoryStorage and records what the adapter asks of it.
class CountingStorage : public test_util::ForwardingStorage {
 public:
  std::vector<std::string>* log = nullptr;
  int batches = 0;
  std::vector<storage::BatchOp> last_batch;

  base::Status commit_batch(std::vector<storage::BatchOp> ops) override {
    ++batches;
    last_batch = ops;
    return inner->commit_batch(std::move(ops));
  }
  base::Result<storage::NamespaceScanPage> scan_namespace(storage::DataModel m, std::string_view db,
                                                          std::string_view ns,
                                                          const storage::NamespaceScanOptions& o) override {
    if (log) log->push_back("scan");
    return inner->scan_namespace(m, db, ns, o);
  }
};

std::string int_key(std::int64_t i) { return *sql_key_value_encode(SqlValue::from_int(i)); }

TEST(SqlRowStoreTest, PagesLargeTablesUnderStatementChecks) {
  CountingStorage s;
  std::vector<WriteIntent> writes;
  for (int i = 0; i < 2500; ++i) {
    writes.push_back(sql_row_put("db", "t", int_key(i), sql_row_encode({SqlValue::from_int(i)})));
  }
  ASSERT_TRUE(sql_storage_commit_writes(s, std::move(writes)).has_value());
  std::vector<std::string> log;
  s.log = &log;
  SqlStatementChecksScope scope(SqlStatementChecks{[&]() -> base::Status {
                                                     log.push_back("check");
                                                     return {};
                                                   },
                                                   [&](std::uint64_t bytes) -> base::Status {
                                                     log.push_back(fmt::format("charge {}", bytes));
                                                     return {};
                                                   }});
  auto rows = sql_table_scan_rows(s, "db", "t");
  ASSERT_TRUE(rows.has_value()) << rows.error().message();
  ASSERT_EQ(rows->size(), 2500u);
  for (int i = 0; i < 2500; ++i) {
    ASSERT_EQ((*rows)[i].address.key, int_key(i));  // storage order, no gaps or repeats
  }
  const std::size_t payload = sql_row_encode({SqlValue::from_int(0)}).size();
  EXPECT_EQ(log, (std::vector<std::string>{"check", "scan", fmt::format("charge {}", 1000 * payload), "check", "scan",
                                           fmt::format("charge {}", 1000 * payload), "check", "scan",
                                           fmt::format("charge {}", 500 * payload)}));

  log.clear();
  auto empty = sql_table_scan_rows(s, "db", "none");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(log, (std::vector<std::string>{"check", "scan", "charge 0"}));
}

TEST(SqlRowStoreTest, StopsAtTheFailingCheck) {
  CountingStorage s;
  std::vector<WriteIntent> writes;
  for (int i = 0; i < 1500; ++i) writes.push_back(sql_row_put("db", "t", int_key(i), "x"));
  ASSERT_TRUE(sql_storage_commit_writes(s, std::move(writes)).has_value());
  std::uint64_t total = 0;
  SqlStatementChecksScope scope(SqlStatementChecks{nullptr, [&](std::uint64_t b) -> base::Status {
                                                     total += b;
                                                     if (total > 1200)
                                                       return base::fail(base::EngineError::invalid_request("memory"));
                                                     return {};
                                                   }});
  auto rows = sql_table_scan_rows(s, "db", "t");
  ASSERT_FALSE(rows.has_value());
  EXPECT_EQ(rows.error().message(), "memory");
  EXPECT_EQ(total, 1500u);
  {
    SqlStatementChecksScope cancelled(SqlStatementChecks{
        [] { return base::Status(base::fail(base::EngineError::cancelled("the statement was cancelled"))); }, nullptr});
    EXPECT_EQ(sql_table_scan_rows(s, "db", "t").error().kind(), base::EngineError::Kind::Cancelled);
  }
}

TEST(SqlRowStoreTest, PointReadsListingAndCommit) {
  CountingStorage s;
  EXPECT_TRUE(sql_storage_commit_writes(s, {}).has_value());
  EXPECT_EQ(s.batches, 0);
  const std::string k = int_key(1), j = int_key(2);
  std::vector<WriteIntent> writes;
  writes.push_back(sql_row_put("db", "t", k, "a"));
  writes.push_back(sql_row_put("db", "t", j, "b"));
  writes.push_back(WriteIntent::remove(sql_row_address("db", "t", k)));
  auto batch = sql_write_batch_build(writes);
  ASSERT_EQ(batch.size(), 2u);
  EXPECT_FALSE(batch[0].is_put());
  EXPECT_EQ(batch[0].key().key, k);
  EXPECT_TRUE(batch[1].is_put());
  EXPECT_EQ(batch[1].key().key, j);
  ASSERT_TRUE(sql_storage_commit_writes(s, writes).has_value());
  EXPECT_EQ(s.batches, 1);
  EXPECT_EQ(s.last_batch.size(), 2u);
  EXPECT_FALSE(*sql_storage_row_exists(s, "db", "t", k));
  EXPECT_TRUE(*sql_storage_row_exists(s, "db", "t", j));
  EXPECT_EQ(*sql_storage_read_row(s, "db", "t", j), std::optional<std::string>("b"));
  EXPECT_EQ(*sql_storage_read_row(s, "db", "t", k), std::nullopt);
  auto put = std::get<storage::BatchOp::Put>(sql_row_put("db", "t", k, "p").op);
  EXPECT_EQ(put.value.version, 1u);
  EXPECT_FALSE(put.value.expires_at_ms.has_value());
  ASSERT_TRUE(sql_storage_commit_writes(s, {sql_row_put("db", "t", k, "a")}).has_value());
  EXPECT_EQ(sql_storage_scan_rows(s, "db", "t", 1)->size(), 1u);
  EXPECT_EQ(sql_storage_scan_rows(s, "db", "t", 0)->size(), 2u);
}

TEST(SqlRowStoreTest, TemporaryTablesComeFromTheSession) {
  CountingStorage s;
  std::vector<std::string> log;
  s.log = &log;
  auto rows = std::make_shared<std::vector<SqlRowValues>>();
  for (int i = 0; i < 3; ++i) rows->push_back({SqlValue::from_int(i)});
  TableSchema tmp;
  tmp.database = "db";
  tmp.table = "tmp";
  sql_temp_table_register(tmp, rows);
  auto scanned = sql_table_scan_rows(s, "db", "tmp");
  ASSERT_TRUE(scanned.has_value());
  ASSERT_EQ(scanned->size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ((*scanned)[i].address.key, std::string(7, '\0') + static_cast<char>(i));
    EXPECT_EQ((*scanned)[i].payload, sql_row_encode({SqlValue::from_int(i)}));
  }
  EXPECT_FALSE(*sql_storage_row_exists(s, "db", "tmp", std::string(8, '\0')));
  EXPECT_EQ(*sql_storage_read_row(s, "db", "tmp", std::string(8, '\0')), std::nullopt);
  EXPECT_TRUE(log.empty());
  sql_catalog_scope_pop();
}

}  // namespace
}  // namespace quorvyn::sql
