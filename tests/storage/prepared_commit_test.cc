#include "storage/prepared_commit.h"

#include <gtest/gtest.h>

#include "storage/mvcc_test_support.h"

namespace quorvyn::storage {
namespace {

using mvcc_test::commit_put;
using mvcc_test::key_of;
using mvcc_test::payload_of;
using mvcc_test::TestStorage;
using mvcc_test::value_of;
using std::string_literals::operator""s;

class PreparedCommitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(commit_put(store, "k", "v0"));
    ASSERT_TRUE(commit_put(store, "x", "x0"));
  }

  std::vector<BatchOp> staged() {
    std::vector<BatchOp> ops;
    ops.push_back(BatchOp::put(key_of("k"), value_of("v1")));
    ops.push_back(BatchOp::remove(key_of("x")));
    return ops;
  }

  void pin_staged(const char* txn_id) {
    ASSERT_FALSE(
        storage_pins_acquire(*base->pins, {storage_encode_key(key_of("k")), storage_encode_key(key_of("x"))}, txn_id)
            .has_value());
  }

  std::shared_ptr<TestStorage> base = std::make_shared<TestStorage>();
  std::shared_ptr<MvccStore> store = MvccStore::create(base);
};

TEST_F(PreparedCommitTest, PinnedKeysRefuseOrdinaryWritesUntilReleased) {
  pin_staged("t1");
  const std::string refusal =
      "write refused: key \x02"
      "db\0ns\0k"s +
      " is staged by prepared transaction `t1`, which must commit or abort first";
  auto put = base->put(key_of("k"), value_of("intruder"));
  ASSERT_FALSE(put);
  EXPECT_EQ(put.error().message(), refusal);
  EXPECT_EQ(put.error().code(), "storage_prepared_pin");
  auto del = base->delete_key(key_of("k"));
  ASSERT_FALSE(del);
  EXPECT_EQ(del.error().message(), refusal);

  // An MVCC commit that touches a pinned key fails without a trace.
  auto txn = storage_mvcc_begin(store);
  ASSERT_TRUE(txn->put(key_of("free"), value_of("f")));
  ASSERT_TRUE(txn->put(key_of("k"), value_of("intruder")));
  auto commit = storage_mvcc_commit(txn);
  ASSERT_FALSE(commit);
  EXPECT_EQ(commit.error().message(), refusal);
  EXPECT_EQ(store->stats().last_commit_ts, 2u);
  EXPECT_EQ(store->stats().prior_versions, 0u);
  EXPECT_EQ(payload_of(base->get(key_of("free"))), "<absent>");

  storage_pins_release(*base->pins, "t1");
  EXPECT_TRUE(base->put(key_of("k"), value_of("after")));
}

TEST_F(PreparedCommitTest, OlderSnapshotsKeepReadingOldValuesAcrossThePreparedCommit) {
  auto reader = storage_mvcc_begin(store);
  auto writer = storage_mvcc_begin(store);
  ASSERT_TRUE(writer->put(key_of("k"), value_of("late")));
  pin_staged("t1");

  ASSERT_TRUE(storage_mvcc_commit_prepared(*store, staged()));
  storage_pins_release(*base->pins, "t1");
  EXPECT_EQ(store->stats().last_commit_ts, 3u);
  EXPECT_EQ(payload_of(base->get(key_of("k"))), "v1");

  EXPECT_EQ(payload_of(reader->get(key_of("k"))), "v0");
  EXPECT_EQ(payload_of(reader->get(key_of("x"))), "x0");
  auto rows = reader->scan_prefix(storage_encode_namespace_prefix(DataModel::Document, "db", "ns"));
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[1].second.payload, "x0");

  auto fresh = storage_mvcc_begin(store);
  EXPECT_EQ(payload_of(fresh->get(key_of("k"))), "v1");
  EXPECT_EQ(payload_of(fresh->get(key_of("x"))), "<absent>");

  auto refused = storage_mvcc_commit(writer);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "write-write conflict: key was modified by a transaction that committed after this one began (snapshot "
            "2, conflicting commit 3). Retry the transaction.");
  reader.reset();
  fresh.reset();
  EXPECT_EQ(store->stats().prior_versions, 0u);
  EXPECT_EQ(store->stats().commit_records, 0u);
}

// The prior versions stand before the batch reaches the base: a reader that looks
// while the base already holds the new values still sees its snapshot.
TEST_F(PreparedCommitTest, NotVisibleToOpenSnapshotsWhileApplying) {
  auto reader = storage_mvcc_begin(store);
  std::string seen_k, seen_x;
  base->after_apply = [&] {
    seen_k = payload_of(reader->get(key_of("k")));
    seen_x = payload_of(reader->get(key_of("x")));
  };
  pin_staged("t1");
  ASSERT_TRUE(storage_mvcc_commit_prepared(*store, staged()));
  EXPECT_EQ(seen_k, "v0");
  EXPECT_EQ(seen_x, "x0");
}

TEST_F(PreparedCommitTest, EmptyOrFailedPreparedCommitChangesNothing) {
  auto reader = storage_mvcc_begin(store);
  ASSERT_TRUE(storage_mvcc_commit_prepared(*store, {}));
  EXPECT_EQ(store->stats().last_commit_ts, 2u);

  base->fail_next_write = true;
  auto failed = storage_mvcc_commit_prepared(*store, staged());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "injected apply failure");
  EXPECT_EQ(store->stats().last_commit_ts, 2u);
  EXPECT_EQ(store->stats().prior_versions, 0u);
  EXPECT_EQ(payload_of(base->get(key_of("k"))), "v0");

  ASSERT_TRUE(storage_mvcc_commit_prepared(*store, staged()));
  EXPECT_EQ(store->stats().last_commit_ts, 3u);
}

}  // namespace
}  // namespace quorvyn::storage
