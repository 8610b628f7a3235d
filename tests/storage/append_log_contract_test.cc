// The Storage contract, run against every implementation in this library.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "storage/append_log.h"
#include "storage/memory_storage.h"
#include "test_util/temp_dir.h"

namespace quorvyn::storage {
namespace {

StorageKey ck(std::string ns, std::string k, DataModel m = DataModel::Document) {
  return StorageKey{"db", m, std::move(ns), std::move(k)};
}
StorageValue cv(std::string payload, std::optional<std::uint64_t> exp = std::nullopt) {
  return StorageValue{std::move(payload), 7, exp};
}

struct ContractFixture {
  virtual ~ContractFixture() = default;
  virtual std::shared_ptr<Storage> store() = 0;
};

struct MemoryFixture : ContractFixture {
  std::shared_ptr<Storage> s = MemoryStorage::create();
  std::shared_ptr<Storage> store() override { return s; }
};

struct EngineFixture : ContractFixture {
  test_util::TempDir dir;
  std::shared_ptr<Storage> s;
  EngineFixture() {
    auto o = storage_open_options_default(dir.path());
    o.fsync = false;
    s = *storage_open_append_log(o);
  }
  std::shared_ptr<Storage> store() override { return s; }
};

class StorageContractTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "memory") {
      fixture_ = std::make_unique<MemoryFixture>();
    } else {
      fixture_ = std::make_unique<EngineFixture>();
    }
    s_ = fixture_->store();
  }
  std::unique_ptr<ContractFixture> fixture_;
  std::shared_ptr<Storage> s_;
};

TEST_P(StorageContractTest, PointReadsWritesAndExpiry) {
  std::uint64_t now = platform::wall_clock_ms();
  ASSERT_TRUE(s_->put(ck("c", "live"), cv("1")));
  ASSERT_TRUE(s_->put(ck("c", "past"), cv("2", now - 1)));
  ASSERT_TRUE(s_->put(ck("c", "future"), cv("3", now + 3600000)));
  auto live = s_->get(ck("c", "live"));
  ASSERT_TRUE(live && *live);
  EXPECT_EQ(**live, cv("1"));
  EXPECT_FALSE(*s_->get(ck("c", "past")));
  EXPECT_FALSE(*s_->get_entry(ck("c", "past")));
  EXPECT_EQ((*s_->get_entry(ck("c", "future")))->payload, "3");
  ASSERT_TRUE(s_->delete_key(ck("c", "live")));
  ASSERT_TRUE(s_->delete_key(ck("c", "never-existed")));
  EXPECT_FALSE(*s_->get(ck("c", "live")));
  auto bad = s_->get(StorageKey{"db", DataModel::Document, std::string("n\0s", 3), "k"});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "invalid storage key: namespace must not contain a NUL byte (0x00)");
}

TEST_P(StorageContractTest, BatchesApplyInOrder) {
  ASSERT_TRUE(s_->commit_batch({}));
  ASSERT_TRUE(s_->commit_batch(
      {BatchOp::put(ck("b", "x"), cv("v")), BatchOp::remove(ck("b", "x")), BatchOp::put(ck("b", "y"), cv("w"))}));
  EXPECT_FALSE(*s_->get(ck("b", "x")));
  EXPECT_EQ((*s_->get(ck("b", "y")))->payload, "w");
  ASSERT_TRUE(s_->commit_batch({BatchOp::remove(ck("b", "x")), BatchOp::put(ck("b", "x"), cv("again"))}));
  EXPECT_EQ((*s_->get(ck("b", "x")))->payload, "again");
  // A refused key leaves the whole batch unapplied.
  auto refused =
      s_->commit_batch({BatchOp::put(ck("b", "z"), cv("z")),
                        BatchOp::put(StorageKey{std::string("a\0", 2), DataModel::Document, "b", "q"}, cv("q"))});
  ASSERT_FALSE(refused);
  EXPECT_FALSE(*s_->get(ck("b", "z")));
}

TEST_P(StorageContractTest, PrefixScanAndListExpired) {
  std::uint64_t now = platform::wall_clock_ms();
  ASSERT_TRUE(s_->put(ck("n", "a"), cv("a")));
  ASSERT_TRUE(s_->put(ck("n", "b"), cv("b", now - 10)));
  ASSERT_TRUE(s_->put(ck("n", "c"), cv("c")));
  ASSERT_TRUE(s_->put(ck("m", "z", DataModel::SqlRow), cv("z")));
  auto all = s_->scan_prefix("");
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ((*all)[0].first, ck("m", "z", DataModel::SqlRow));  // model byte 1 sorts first
  EXPECT_EQ((*all)[2].first.key, "c");
  Bytes prefix = storage_encode_namespace_prefix(DataModel::Document, "db", "n");
  EXPECT_EQ(s_->scan_prefix(prefix)->size(), 2u);
  EXPECT_TRUE(s_->scan_prefix("\xff\xff")->empty());

  // limit 2 over a, b(expired), c: examines a and b, returns b, cursor b.
  auto first = s_->list_expired(prefix, std::nullopt, 2);
  ASSERT_TRUE(first && *first);
  ASSERT_EQ((*first)->keys.size(), 1u);
  EXPECT_EQ((*first)->keys[0].key, "b");
  EXPECT_EQ((*first)->next_after, storage_encode_key(ck("n", "b")));
  auto second = s_->list_expired(prefix, (*first)->next_after, 2);
  EXPECT_TRUE((*second)->keys.empty());
  EXPECT_FALSE((*second)->next_after);
  auto one = s_->list_expired(prefix, std::nullopt, 0);
  EXPECT_TRUE((*one)->keys.empty());
  EXPECT_EQ((*one)->next_after, storage_encode_key(ck("n", "a")));
  // A cursor sorting before the prefix yields nothing.
  auto before = s_->list_expired(prefix, Bytes("\x01"), 5);
  EXPECT_TRUE((*before)->keys.empty());
  EXPECT_FALSE((*before)->next_after);
}

TEST_P(StorageContractTest, NamespacePages) {
  std::uint64_t now = platform::wall_clock_ms();
  for (auto k : {"a", "b", "c"}) ASSERT_TRUE(s_->put(ck("n", k), cv(k)));
  ASSERT_TRUE(s_->put(ck("n", "bb"), cv("x", now - 1)));  // expired: never counted
  ASSERT_TRUE(s_->put(ck("n2", "a"), cv("other")));
  auto full = s_->scan_namespace(DataModel::Document, "db", "n", {"", std::nullopt, 3});
  ASSERT_TRUE(full);
  EXPECT_EQ(full->items.size(), 3u);
  EXPECT_FALSE(full->next_after);
  EXPECT_EQ(full->source, ScanSource::ResidentIndex);
  auto p1 = s_->scan_namespace(DataModel::Document, "db", "n", {"", std::nullopt, 2});
  ASSERT_EQ(p1->items.size(), 2u);
  EXPECT_EQ(p1->next_after, storage_encode_key(ck("n", "b")));
  auto p2 = s_->scan_namespace(DataModel::Document, "db", "n", {"", p1->next_after, 2});
  ASSERT_EQ(p2->items.size(), 1u);
  EXPECT_EQ(p2->items[0].first.key, "c");
  EXPECT_FALSE(p2->next_after);
  auto sub = s_->scan_namespace(DataModel::Document, "db", "n", {"b", std::nullopt, 0});
  ASSERT_EQ(sub->items.size(), 1u);
  auto from_before = s_->scan_namespace(DataModel::Document, "db", "n", {"", Bytes("\x02"), 0});
  EXPECT_EQ(from_before->items.size(), 3u);
  auto past = s_->scan_namespace(DataModel::Document, "db", "n", {"", Bytes("\x03"), 0});
  EXPECT_TRUE(past->items.empty());
  EXPECT_FALSE(past->next_after);
}

TEST_P(StorageContractTest, PageSizeZeroMeansThousand) {
  std::vector<BatchOp> ops;
  for (int i = 0; i < 1001; ++i) ops.push_back(BatchOp::put(ck("big", fmt::format("{:05}", i)), cv("v")));
  ASSERT_TRUE(s_->commit_batch(std::move(ops)));
  auto page = s_->scan_namespace(DataModel::Document, "db", "big", {});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->items.size(), 1000u);
  EXPECT_EQ(page->next_after, storage_encode_key(ck("big", "00999")));
}

INSTANTIATE_TEST_SUITE_P(AllStores, StorageContractTest, ::testing::Values("memory", "engine"));

}  // namespace
}  // namespace quorvyn::storage
