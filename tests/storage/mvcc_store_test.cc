#include "storage/mvcc_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "storage/mvcc_test_support.h"
#include "storage/mvcc_txn.h"

namespace quorvyn::storage {
namespace {

using mvcc_test::commit_put;
using mvcc_test::key_of;
using mvcc_test::payload_of;
using mvcc_test::TestStorage;
using mvcc_test::value_of;

void expect_bookkeeping_empty(const MvccStore& store) {
  MvccStats s = store.stats();
  EXPECT_EQ(s.version_keys, 0u);
  EXPECT_EQ(s.prior_versions, 0u);
  EXPECT_EQ(s.commit_records, 0u);
  EXPECT_EQ(s.last_writers, 0u);
  EXPECT_EQ(s.open_transactions, 0u);
  EXPECT_EQ(s.retained_bytes, 0u);
}

// Advances the store to timestamp n with commits of unrelated keys.
void advance_to(const std::shared_ptr<MvccStore>& store, std::uint64_t n) {
  while (store->stats().last_commit_ts < n) {
    ASSERT_TRUE(commit_put(store, "filler", std::to_string(store->stats().last_commit_ts)).has_value());
  }
}

class MvccStoreTest : public ::testing::Test {
 protected:
  std::shared_ptr<TestStorage> base = std::make_shared<TestStorage>();
  std::shared_ptr<MvccStore> store = MvccStore::create(base);
};

TEST_F(MvccStoreTest, CommitWithoutOpenTransactionsLeavesNoBookkeeping) {
  ASSERT_EQ(*commit_put(store, "k", "v1"), 1u);
  ASSERT_EQ(*commit_put(store, "k", "v2"), 1u);
  EXPECT_EQ(store->stats().last_commit_ts, 2u);
  expect_bookkeeping_empty(*store);
  EXPECT_EQ(payload_of(base->get(key_of("k"))), "v2");
}

TEST_F(MvccStoreTest, SecondWriterOfOneKeyIsRefusedWithWriteConflict) {
  advance_to(store, 5);
  auto a = storage_mvcc_begin(store);
  auto b = storage_mvcc_begin(store);
  ASSERT_EQ(a->snapshot(), 5u);
  ASSERT_EQ(b->snapshot(), 5u);
  ASSERT_TRUE(a->put(key_of("k"), value_of("a")));
  ASSERT_TRUE(b->put(key_of("k"), value_of("b")));
  ASSERT_TRUE(storage_mvcc_commit(a).has_value());
  auto refused = storage_mvcc_commit(b);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(),
            "write-write conflict: key was modified by a transaction that committed after this one began (snapshot "
            "5, conflicting commit 6). Retry the transaction.");
  EXPECT_EQ(refused.error().code(), "storage_write_conflict");
  EXPECT_TRUE(refused.error().is_refused(base::StorageRefusalClass::WriteConflict));
  EXPECT_EQ(payload_of(base->get(key_of("k"))), "a");
  EXPECT_EQ(store->stats().last_commit_ts, 6u);

  // A transaction that began after the conflicting commit writes freely.
  auto c = storage_mvcc_begin(store);
  EXPECT_EQ(c->snapshot(), 6u);
  ASSERT_TRUE(c->put(key_of("k"), value_of("c")));
  EXPECT_TRUE(storage_mvcc_commit(c).has_value());
  a.reset(), b.reset(), c.reset();
  expect_bookkeeping_empty(*store);
}

TEST_F(MvccStoreTest, WritersOfDifferentKeysBothCommitInOrder) {
  advance_to(store, 5);
  auto a = storage_mvcc_begin(store);
  auto b = storage_mvcc_begin(store);
  ASSERT_TRUE(a->put(key_of("x"), value_of("a")));
  ASSERT_TRUE(b->delete_key(key_of("y")));
  ASSERT_TRUE(storage_mvcc_commit(a).has_value());
  EXPECT_EQ(store->stats().last_commit_ts, 6u);
  ASSERT_TRUE(storage_mvcc_commit(b).has_value());
  EXPECT_EQ(store->stats().last_commit_ts, 7u);
}

TEST_F(MvccStoreTest, SameKeyBytesInOtherDatabaseOrModelDoNotConflict) {
  auto a = storage_mvcc_begin(store);
  auto b = storage_mvcc_begin(store);
  auto c = storage_mvcc_begin(store);
  ASSERT_TRUE(a->put(key_of("k", "db1"), value_of("a")));
  ASSERT_TRUE(b->put(key_of("k", "db2"), value_of("b")));
  ASSERT_TRUE(c->put(key_of("k", "db1", DataModel::SqlRow), value_of("c")));
  EXPECT_TRUE(storage_mvcc_commit(a).has_value());
  EXPECT_TRUE(storage_mvcc_commit(b).has_value());
  EXPECT_TRUE(storage_mvcc_commit(c).has_value());
}

TEST_F(MvccStoreTest, SerializableReadOfForeignCommitIsRefused) {
  const std::string serialization_text =
      "write-write conflict: serialization failure \u2014 a transaction that committed after this one began "
      "(snapshot 1, conflicting commit 2) wrote data this SERIALIZABLE transaction read. Retry the transaction.";
  struct Case {
    const char* name;
    bool track;
    std::function<void(MvccTxn&)> read;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"point read, tracked", true, [](MvccTxn& t) { ASSERT_TRUE(t.get(key_of("k")).has_value()); }, true},
      {"prefix scan, tracked", true,
       [](MvccTxn& t) { ASSERT_TRUE(t.scan_prefix(storage_encode_database_prefix(DataModel::Document, "db"))); }, true},
      {"namespace scan, tracked", true,
       [](MvccTxn& t) { ASSERT_TRUE(t.scan_namespace(DataModel::Document, "db", "ns", {})); }, true},
      {"read of another key, tracked", true, [](MvccTxn& t) { ASSERT_TRUE(t.get(key_of("other"))); }, false},
      {"point read, untracked", false, [](MvccTxn& t) { ASSERT_TRUE(t.get(key_of("k"))); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto base_storage = std::make_shared<TestStorage>();
    auto s = MvccStore::create(base_storage);
    ASSERT_TRUE(commit_put(s, "k", "v0"));
    auto a = storage_mvcc_begin(s);
    if (c.track) storage_mvcc_txn_track_reads(*a);
    c.read(*a);
    ASSERT_TRUE(a->put(key_of("x"), value_of("a")));
    ASSERT_TRUE(commit_put(s, "k", "v1"));
    auto result = storage_mvcc_commit(a);
    if (c.refused) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().message(), serialization_text);
      EXPECT_EQ(result.error().code(), "storage_write_conflict");
      EXPECT_EQ(payload_of(base_storage->get(key_of("x"))), "<absent>");
    } else {
      EXPECT_TRUE(result.has_value());
    }
  }
}

TEST_F(MvccStoreTest, ReadOnlyTransactionCommitsWithoutCheck) {
  auto a = storage_mvcc_begin(store);
  storage_mvcc_txn_track_reads(*a);
  ASSERT_TRUE(a->get(key_of("k")));
  ASSERT_TRUE(commit_put(store, "k", "v"));
  auto result = storage_mvcc_commit(a);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, 0u);
  EXPECT_EQ(store->stats().last_commit_ts, 1u);
}

TEST_F(MvccStoreTest, OpenSnapshotKeepsSeeingOldValues) {
  ASSERT_TRUE(commit_put(store, "changed", "old"));
  ASSERT_TRUE(commit_put(store, "deleted", "still here"));
  auto reader = storage_mvcc_begin(store);

  auto writer = storage_mvcc_begin(store);
  ASSERT_TRUE(writer->put(key_of("changed"), value_of("new")));
  ASSERT_TRUE(writer->delete_key(key_of("deleted")));
  ASSERT_TRUE(writer->put(key_of("created"), value_of("fresh")));
  ASSERT_TRUE(storage_mvcc_commit(writer));

  EXPECT_EQ(payload_of(reader->get(key_of("changed"))), "old");
  EXPECT_EQ(payload_of(reader->get(key_of("deleted"))), "still here");
  EXPECT_EQ(payload_of(reader->get(key_of("created"))), "<absent>");
  auto rows = reader->scan_prefix(storage_encode_namespace_prefix(DataModel::Document, "db", "ns"));
  ASSERT_TRUE(rows.has_value());
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].first.key, "changed");
  EXPECT_EQ((*rows)[0].second.payload, "old");
  EXPECT_EQ((*rows)[1].first.key, "deleted");

  auto fresh = storage_mvcc_begin(store);
  EXPECT_EQ(payload_of(fresh->get(key_of("changed"))), "new");
  EXPECT_EQ(payload_of(fresh->get(key_of("created"))), "fresh");
  EXPECT_GT(store->stats().prior_versions, 0u);
  reader.reset();
  fresh.reset();
  expect_bookkeeping_empty(*store);
}

TEST_F(MvccStoreTest, PruneKeepsExactlyWhatOpenSnapshotsNeed) {
  auto a = storage_mvcc_begin(store);  // snapshot 0
  ASSERT_TRUE(commit_put(store, "k", "v1"));
  auto b = storage_mvcc_begin(store);  // snapshot 1
  ASSERT_TRUE(commit_put(store, "k", "v2"));
  ASSERT_TRUE(commit_put(store, "k", "v3"));
  EXPECT_EQ(store->stats().prior_versions, 3u);
  EXPECT_EQ(payload_of(a->get(key_of("k"))), "<absent>");
  EXPECT_EQ(payload_of(b->get(key_of("k"))), "v1");

  a.reset();
  MvccStats s = store->stats();
  EXPECT_EQ(s.prior_versions, 2u);
  EXPECT_EQ(s.commit_records, 2u);
  EXPECT_EQ(s.last_writers, 1u);
  EXPECT_EQ(payload_of(b->get(key_of("k"))), "v1");
  b.reset();
  expect_bookkeeping_empty(*store);
}

TEST_F(MvccStoreTest, FailedApplyLeavesNoTraceAndRetrySucceeds) {
  auto reader = storage_mvcc_begin(store);
  for (int writes : {1, 2}) {
    SCOPED_TRACE(writes);
    const std::uint64_t before = store->stats().last_commit_ts;
    const std::uint64_t versions_before = store->stats().prior_versions;
    auto make = [&] {
      auto t = storage_mvcc_begin(store);
      for (int i = 0; i < writes; ++i) EXPECT_TRUE(t->put(key_of("k" + std::to_string(i)), value_of("v")));
      return t;
    };
    base->fail_next_write = true;
    auto failed = storage_mvcc_commit(make());
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), "injected apply failure");
    EXPECT_EQ(store->stats().last_commit_ts, before);
    EXPECT_EQ(store->stats().prior_versions, versions_before);
    ASSERT_TRUE(storage_mvcc_commit(make()).has_value());
    EXPECT_EQ(store->stats().last_commit_ts, before + 1);
  }
}

TEST_F(MvccStoreTest, PastTheRetentionBoundTheOldestSnapshotIsTooOld) {
  auto bounded = MvccStore::create(base, MvccOptions{.max_retained_bytes = 4096});
  ASSERT_TRUE(commit_put(bounded, "k", "v0"));
  auto old_txn = storage_mvcc_begin(bounded);
  ASSERT_TRUE(old_txn->put(key_of("mine"), value_of("x")));
  ASSERT_EQ(payload_of(old_txn->get(key_of("k"))), "v0");
  const std::string big(200, 'p');
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(commit_put(bounded, "k" + std::to_string(i % 7), big));
    EXPECT_LE(bounded->stats().retained_bytes, 4096u + 1024u);
  }
  EXPECT_EQ(bounded->stats().snapshots_discarded, 1u);
  auto read = old_txn->get(key_of("k"));
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().code(), "storage_snapshot_too_old");
  EXPECT_TRUE(read.error().is_refused(base::StorageRefusalClass::SnapshotTooOld));
  auto scan = old_txn->scan_prefix(storage_encode_database_prefix(DataModel::Document, "db"));
  ASSERT_FALSE(scan.has_value());
  EXPECT_EQ(scan.error().code(), "storage_snapshot_too_old");
  auto commit = storage_mvcc_commit(old_txn);
  ASSERT_FALSE(commit.has_value());
  EXPECT_EQ(commit.error().code(), "storage_snapshot_too_old");

  // Younger transactions are unaffected.
  auto young = storage_mvcc_begin(bounded);
  EXPECT_EQ(payload_of(young->get(key_of("k1"))), big);
  young.reset();
  old_txn.reset();
  expect_bookkeeping_empty(*bounded);
}

// Eight threads move amounts between accounts; every transaction reads both
// balances and writes both, retrying on conflicts. The total never changes, in
// any snapshot and at the end.
TEST_F(MvccStoreTest, ConcurrentTransfersKeepTheTotal) {
  constexpr int kAccounts = 10;
  constexpr int kThreads = 8;
  constexpr int kTransfersPerThread = 150;
  constexpr int kInitial = 1000;
  auto account = [](int i) { return key_of("acct" + std::to_string(i)); };
  {
    auto init = storage_mvcc_begin(store);
    for (int i = 0; i < kAccounts; ++i) ASSERT_TRUE(init->put(account(i), value_of(std::to_string(kInitial))));
    ASSERT_TRUE(storage_mvcc_commit(init));
  }
  auto sum_in = [&](MvccTxn& txn) -> long {
    auto rows = txn.scan_prefix(storage_encode_namespace_prefix(DataModel::Document, "db", "ns"));
    if (!rows) return -1;
    long total = 0;
    for (const auto& [k, v] : *rows) total += std::stol(v.payload);
    return total;
  };
  std::atomic<int> conflicts{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      unsigned seed = 7u + static_cast<unsigned>(t);
      for (int n = 0; n < kTransfersPerThread && !failed; ++n) {
        seed = seed * 1103515245u + 12345u;
        const int from = static_cast<int>((seed >> 8) % kAccounts);
        const int to = (from + 1 + static_cast<int>((seed >> 16) % (kAccounts - 1))) % kAccounts;
        const int amount = static_cast<int>((seed >> 4) % 50);
        for (;;) {
          auto txn = storage_mvcc_begin(store);
          if (t % 2 == 1) storage_mvcc_txn_track_reads(*txn);
          auto a = txn->get(account(from));
          auto b = txn->get(account(to));
          if (!a || !b || !*a || !*b) {
            failed = true;
            return;
          }
          ASSERT_TRUE(txn->put(account(from), value_of(std::to_string(std::stol((*a)->payload) - amount))));
          ASSERT_TRUE(txn->put(account(to), value_of(std::to_string(std::stol((*b)->payload) + amount))));
          if (n % 10 == 0 && sum_in(*txn) != kAccounts * kInitial) failed = true;
          auto result = storage_mvcc_commit(std::move(txn));
          if (result) break;
          if (!result.error().is_refused(base::StorageRefusalClass::WriteConflict)) {
            failed = true;
            return;
          }
          ++conflicts;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  ASSERT_FALSE(failed);
  auto check = storage_mvcc_begin(store);
  EXPECT_EQ(sum_in(*check), kAccounts * kInitial);
  check.reset();
  expect_bookkeeping_empty(*store);
  EXPECT_EQ(store->stats().last_commit_ts, 1u + kThreads * kTransfersPerThread);
}

}  // namespace
}  // namespace quorvyn::storage
