#include "storage/mvcc_txn.h"

#include <gtest/gtest.h>

#include "storage/mvcc_test_support.h"

namespace quorvyn::storage {
namespace {

using mvcc_test::commit_put;
using mvcc_test::key_of;
using mvcc_test::payload_of;
using mvcc_test::value_of;
using std::string_literals::operator""s;

constexpr std::uint64_t kNow = 1'000'000;

class MvccTxnTest : public ::testing::Test {
 protected:
  std::shared_ptr<MemoryStorage> base = MemoryStorage::create(MemoryStorageOptions{.clock = [] { return kNow; }});
  std::shared_ptr<MvccStore> store = MvccStore::create(base, MvccOptions{.clock = [] { return kNow; }});

  static std::vector<std::string> keys_of(const KeyValueList& rows) {
    std::vector<std::string> out;
    for (const auto& [k, v] : rows) out.push_back(k.key + "=" + v.payload);
    return out;
  }
  static std::vector<std::string> keys_of(const NamespaceScanPage& page) { return keys_of(page.items); }
  Bytes ns_prefix() const { return storage_encode_namespace_prefix(DataModel::Document, "db", "ns"); }
};

TEST_F(MvccTxnTest, OwnWritesAreVisibleOnlyInside) {
  ASSERT_TRUE(commit_put(store, "gone", "committed"));
  auto txn = storage_mvcc_begin(store);
  ASSERT_TRUE(txn->put(key_of("k"), value_of("mine")));
  ASSERT_TRUE(txn->delete_key(key_of("gone")));
  EXPECT_EQ(payload_of(txn->get(key_of("k"))), "mine");
  EXPECT_EQ(payload_of(txn->get_entry(key_of("k"))), "mine");
  EXPECT_EQ(payload_of(txn->get(key_of("gone"))), "<absent>");

  auto other = storage_mvcc_begin(store);
  EXPECT_EQ(payload_of(other->get(key_of("k"))), "<absent>");
  EXPECT_EQ(payload_of(other->get(key_of("gone"))), "committed");
  EXPECT_EQ(payload_of(base->get(key_of("k"))), "<absent>");

  ASSERT_TRUE(storage_mvcc_commit(txn));
  EXPECT_EQ(payload_of(base->get(key_of("k"))), "mine");
  EXPECT_EQ(payload_of(base->get(key_of("gone"))), "<absent>");
}

TEST_F(MvccTxnTest, ExpiredValuesReadAsAbsent) {
  ASSERT_TRUE(commit_put(store, "old", "v"));
  auto txn = storage_mvcc_begin(store);
  ASSERT_TRUE(txn->put(key_of("stale"), value_of("x", kNow)));
  ASSERT_TRUE(txn->put(key_of("fresh"), value_of("y", kNow + 1)));
  ASSERT_TRUE(txn->put(key_of("old"), value_of("z", kNow - 1)));
  EXPECT_EQ(payload_of(txn->get(key_of("stale"))), "<absent>");
  EXPECT_EQ(payload_of(txn->get(key_of("fresh"))), "y");
  auto rows = txn->scan_prefix(ns_prefix());
  ASSERT_TRUE(rows);
  EXPECT_EQ(keys_of(*rows), (std::vector<std::string>{"fresh=y"}));
  auto page = txn->scan_namespace(DataModel::Document, "db", "ns", {});
  ASSERT_TRUE(page);
  EXPECT_EQ(keys_of(*page), (std::vector<std::string>{"fresh=y"}));
}

TEST_F(MvccTxnTest, RewritesCountOnceAndSavepointsRestore) {
  auto txn = storage_mvcc_begin(store);
  ASSERT_TRUE(txn->put(key_of("a"), value_of("1")));
  ASSERT_TRUE(txn->put(key_of("a"), value_of("2")));
  EXPECT_EQ(storage_mvcc_txn_write_count(*txn), 1u);
  EXPECT_EQ(payload_of(txn->get(key_of("a"))), "2");

  WriteBuffer savepoint = storage_mvcc_txn_save_writes(*txn);
  ASSERT_TRUE(txn->put(key_of("b"), value_of("3")));
  storage_mvcc_txn_restore_writes(*txn, savepoint);
  EXPECT_EQ(payload_of(txn->get(key_of("b"))), "<absent>");
  EXPECT_EQ(payload_of(txn->get(key_of("a"))), "2");
  ASSERT_TRUE(txn->put(key_of("c"), value_of("4")));
  storage_mvcc_txn_restore_writes(*txn, savepoint);
  EXPECT_EQ(storage_mvcc_txn_write_count(*txn), 1u);

  ASSERT_TRUE(txn->delete_key(key_of("d")));
  auto pending = mvcc_txn_pending_writes(*txn);
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0].first.key, "a");
  EXPECT_EQ(pending[0].second->payload, "2");
  EXPECT_EQ(pending[1].first.key, "d");
  EXPECT_FALSE(pending[1].second.has_value());
}

TEST_F(MvccTxnTest, CommitBatchBuffersEveryOp) {
  auto txn = storage_mvcc_begin(store);
  std::vector<BatchOp> ops;
  ops.push_back(BatchOp::put(key_of("a"), value_of("1")));
  ops.push_back(BatchOp::remove(key_of("a")));
  ops.push_back(BatchOp::put(key_of("b"), value_of("2")));
  ASSERT_TRUE(txn->commit_batch(std::move(ops)));
  EXPECT_EQ(payload_of(txn->get(key_of("a"))), "<absent>");
  EXPECT_EQ(payload_of(txn->get(key_of("b"))), "2");
  EXPECT_EQ(base->size(), 0u);
}

TEST_F(MvccTxnTest, RefreshMovesOnlyAnUnwrittenSnapshot) {
  auto txn = storage_mvcc_begin(store);
  EXPECT_FALSE(storage_mvcc_txn_refresh_snapshot(*txn));
  ASSERT_TRUE(commit_put(store, "k", "v1"));
  EXPECT_EQ(payload_of(txn->get(key_of("k"))), "<absent>");
  EXPECT_TRUE(storage_mvcc_txn_refresh_snapshot(*txn));
  EXPECT_EQ(txn->snapshot(), 1u);
  EXPECT_EQ(payload_of(txn->get(key_of("k"))), "v1");

  ASSERT_TRUE(txn->put(key_of("x"), value_of("w")));
  ASSERT_TRUE(commit_put(store, "k", "v2"));
  EXPECT_FALSE(storage_mvcc_txn_refresh_snapshot(*txn));
  EXPECT_EQ(txn->snapshot(), 1u);
  EXPECT_EQ(store->stats().open_transactions, 1u);
  txn.reset();
  EXPECT_EQ(store->stats().open_transactions, 0u);
  EXPECT_EQ(store->stats().prior_versions, 0u);
}

TEST_F(MvccTxnTest, ReadTrackingKeepsOnlyCoveringPrefixes) {
  auto txn = storage_mvcc_begin(store);
  ASSERT_TRUE(txn->scan_prefix("abc"));
  EXPECT_TRUE(storage_mvcc_txn_scanned_prefixes(*txn).empty());
  storage_mvcc_txn_track_reads(*txn);
  storage_mvcc_txn_track_reads(*txn);
  ASSERT_TRUE(txn->scan_prefix("abc"));
  ASSERT_TRUE(txn->scan_prefix("x"));
  ASSERT_TRUE(txn->scan_prefix("ab"));
  EXPECT_EQ(storage_mvcc_txn_scanned_prefixes(*txn), (std::vector<Bytes>{"x", "ab"}));
  ASSERT_TRUE(txn->scan_prefix("abd"));
  EXPECT_EQ(storage_mvcc_txn_scanned_prefixes(*txn), (std::vector<Bytes>{"x", "ab"}));
}

TEST_F(MvccTxnTest, NamespacePagesMergeBufferAndSnapshot) {
  for (const char* k : {"r1", "r2", "r3"}) ASSERT_TRUE(commit_put(store, k, "c"));
  ASSERT_TRUE(commit_put(store, "zz", "c"));

  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::optional<std::string>>> buffered;  // no value: delete
    std::uint64_t limit;
    std::vector<std::vector<std::string>> pages;
  };
  const std::vector<Case> cases = {
      {"committed rows only", {}, 2, {{"r1=c", "r2=c"}, {"r3=c", "zz=c"}}},
      {"exactly the limit", {{"r3", std::nullopt}, {"zz", std::nullopt}}, 2, {{"r1=c", "r2=c"}}},
      {"buffered row in between", {{"r15", "b"}}, 2, {{"r1=c", "r15=b"}, {"r2=c", "r3=c"}, {"zz=c"}}},
      {"buffered overwrite and delete", {{"r2", "b"}, {"r1", std::nullopt}}, 0, {{"r2=b", "r3=c", "zz=c"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto txn = storage_mvcc_begin(store);
    for (const auto& [k, v] : c.buffered) {
      ASSERT_TRUE(v ? txn->put(key_of(k), value_of(*v)) : txn->delete_key(key_of(k)));
    }
    NamespaceScanOptions options{.prefix = {}, .after = std::nullopt, .limit = c.limit};
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
      auto page = txn->scan_namespace(DataModel::Document, "db", "ns", options);
      ASSERT_TRUE(page);
      EXPECT_EQ(keys_of(*page), c.pages[i]);
      if (i + 1 == c.pages.size()) {
        EXPECT_FALSE(page->next_after.has_value());
      } else {
        ASSERT_TRUE(page->next_after.has_value());
        EXPECT_EQ(*page->next_after, storage_encode_key(page->items.back().first));
        options.after = page->next_after;
      }
    }
  }
}

TEST_F(MvccTxnTest, ScansSeeBufferedDeletesAndNewRows) {
  ASSERT_TRUE(commit_put(store, "a", "1"));
  ASSERT_TRUE(commit_put(store, "c", "3"));
  auto txn = storage_mvcc_begin(store);
  ASSERT_TRUE(txn->delete_key(key_of("a")));
  ASSERT_TRUE(txn->put(key_of("b"), value_of("2")));
  ASSERT_TRUE(txn->put(key_of("z", "db", DataModel::Document, "other"), value_of("elsewhere")));
  auto rows = txn->scan_prefix(ns_prefix());
  ASSERT_TRUE(rows);
  EXPECT_EQ(keys_of(*rows), (std::vector<std::string>{"b=2", "c=3"}));
  auto page = txn->scan_namespace(DataModel::Document, "db", "ns", {.prefix = "", .after = {}, .limit = 10});
  ASSERT_TRUE(page);
  EXPECT_EQ(keys_of(*page), (std::vector<std::string>{"b=2", "c=3"}));
  auto narrowed = txn->scan_namespace(DataModel::Document, "db", "ns", {.prefix = "c", .after = {}, .limit = 10});
  ASSERT_TRUE(narrowed);
  EXPECT_EQ(keys_of(*narrowed), (std::vector<std::string>{"c=3"}));
}

TEST_F(MvccTxnTest, StorageContractOfATransaction) {
  auto txn = storage_mvcc_begin(store);
  const std::optional<Bytes> no_cursor;
  EXPECT_FALSE(txn->list_expired("", no_cursor, 10).has_value());
  EXPECT_TRUE(txn->flush());
  EXPECT_TRUE(txn->close());
  EXPECT_FALSE(txn->commit_batch_is_durable_and_atomic());
  EXPECT_EQ(txn->pinned_keys(), nullptr);

  StorageKey bad{"d\0b"s, DataModel::Document, "ns", "k"};
  auto read = txn->get(bad);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(), "invalid storage key: database must not contain a NUL byte (0x00)");
  auto page = txn->scan_namespace(DataModel::Document, "db", "n\0s"s, {});
  ASSERT_FALSE(page);
  EXPECT_EQ(page.error().message(), "invalid storage key: namespace must not contain a NUL byte (0x00)");
  // A NUL in a written key is accepted here and refused when the commit applies.
  ASSERT_TRUE(txn->put(bad, value_of("v")));
  EXPECT_FALSE(storage_mvcc_commit(txn).has_value());
  EXPECT_EQ(store->stats().last_commit_ts, 0u);
}

TEST_F(MvccTxnTest, EndedTransactionRefusesFurtherUse) {
  auto txn = storage_mvcc_begin(store);
  ASSERT_TRUE(txn->put(key_of("k"), value_of("v")));
  ASSERT_TRUE(storage_mvcc_commit(txn));
  EXPECT_EQ(store->stats().open_transactions, 0u);
  for (const base::Status& s : {txn->put(key_of("k"), value_of("again")), txn->delete_key(key_of("k"))}) {
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message(), "transaction has already ended");
  }
  EXPECT_FALSE(txn->get(key_of("k")));
  EXPECT_FALSE(txn->scan_prefix(""));
  EXPECT_FALSE(storage_mvcc_commit(txn));

  auto dropped = storage_mvcc_begin(store);
  ASSERT_TRUE(dropped->put(key_of("k"), value_of("lost")));
  storage_mvcc_txn_drop(*dropped);
  storage_mvcc_txn_drop(*dropped);
  EXPECT_FALSE(storage_mvcc_commit(dropped));
  EXPECT_EQ(payload_of(base->get(key_of("k"))), "v");
  EXPECT_EQ(store->stats().open_transactions, 0u);
}

}  // namespace
}  // namespace quorvyn::storage
