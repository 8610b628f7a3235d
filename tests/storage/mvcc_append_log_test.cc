// Transactions and pins over the durable engine rather than the in-memory store.
#include <gtest/gtest.h>

#include "storage/append_log.h"
#include "storage/mvcc_store.h"
#include "storage/mvcc_test_support.h"
#include "storage/mvcc_txn.h"
#include "storage/pin_table.h"
#include "storage/prepared_commit.h"
#include "test_util/temp_dir.h"

namespace quorvyn::storage {
namespace {

using mvcc_test::commit_put;
using mvcc_test::key_of;
using mvcc_test::payload_of;
using mvcc_test::value_of;

class MvccAppendLogTest : public ::testing::Test {
 protected:
  std::shared_ptr<AppendLogEngine> open() {
    auto options = storage_open_options_default(dir.path());
    options.fsync = false;
    auto engine = storage_open_append_log(options);
    EXPECT_TRUE(engine.has_value()) << (engine ? "" : engine.error().to_string());
    return engine ? *engine : nullptr;
  }

  test_util::TempDir dir;
};

TEST_F(MvccAppendLogTest, ConflictsAndSnapshotsOverTheEngineAndCommitsSurviveReopen) {
  {
    auto engine = open();
    ASSERT_NE(engine, nullptr);
    auto store = MvccStore::create(engine);
    ASSERT_TRUE(commit_put(store, "k", "v0"));
    auto reader = storage_mvcc_begin(store);
    auto a = storage_mvcc_begin(store);
    auto b = storage_mvcc_begin(store);
    ASSERT_TRUE(a->put(key_of("k"), value_of("a")));
    ASSERT_TRUE(a->put(key_of("k2"), value_of("a2")));
    ASSERT_TRUE(b->put(key_of("k"), value_of("b")));
    ASSERT_TRUE(storage_mvcc_commit(a));
    auto refused = storage_mvcc_commit(b);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code(), "storage_write_conflict");
    EXPECT_EQ(payload_of(reader->get(key_of("k"))), "v0");
    auto rows = reader->scan_prefix(storage_encode_namespace_prefix(DataModel::Document, "db", "ns"));
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 1u);
    reader.reset();
    ASSERT_TRUE(engine->close());
  }
  auto engine = open();
  ASSERT_NE(engine, nullptr);
  auto store = MvccStore::create(engine);
  auto txn = storage_mvcc_begin(store);
  EXPECT_EQ(txn->snapshot(), 0u);
  EXPECT_EQ(payload_of(txn->get(key_of("k"))), "a");
  EXPECT_EQ(payload_of(txn->get(key_of("k2"))), "a2");
}

TEST_F(MvccAppendLogTest, EnginePinTableGuardsWritesAndOutlivesTheEngine) {
  std::shared_ptr<PinTable> kept;
  {
    auto engine = open();
    ASSERT_NE(engine, nullptr);
    auto store = MvccStore::create(engine);
    ASSERT_TRUE(commit_put(store, "k", "v0"));
    auto first = engine->pinned_keys();
    auto second = engine->pinned_keys();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first.get(), second.get());
    ASSERT_FALSE(storage_pins_acquire(*first, {storage_encode_key(key_of("k"))}, "t1").has_value());
    EXPECT_EQ(second->pinned_count(), 1u);

    auto put = engine->put(key_of("k"), value_of("intruder"));
    ASSERT_FALSE(put);
    EXPECT_NE(put.error().message().find("is staged by prepared transaction `t1`, which must commit or abort first"),
              std::string::npos);
    auto reader = storage_mvcc_begin(store);
    auto writer = storage_mvcc_begin(store);
    ASSERT_TRUE(writer->put(key_of("k"), value_of("intruder")));
    EXPECT_FALSE(storage_mvcc_commit(writer));

    std::vector<BatchOp> staged;
    staged.push_back(BatchOp::put(key_of("k"), value_of("prepared")));
    ASSERT_TRUE(storage_mvcc_commit_prepared(*store, std::move(staged)));
    storage_pins_release(*first, "t1");
    EXPECT_EQ(payload_of(reader->get(key_of("k"))), "v0");
    EXPECT_EQ(payload_of(engine->get(key_of("k"))), "prepared");
    EXPECT_TRUE(engine->put(key_of("k"), value_of("after")));

    ASSERT_FALSE(storage_pins_acquire(*first, {storage_encode_key(key_of("other"))}, "t2").has_value());
    kept = first;
    ASSERT_TRUE(engine->close());
  }
  EXPECT_EQ(kept->pinned_count(), 1u);
  storage_pins_release(*kept, "t2");
  EXPECT_EQ(kept->pinned_count(), 0u);
}

}  // namespace
}  // namespace quorvyn::storage
