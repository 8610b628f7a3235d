#include "storage/memory_storage.h"

#include <gtest/gtest.h>

#include "storage/pin_table.h"

namespace quorvyn::storage {
namespace {

StorageKey mem_key(std::string ns, std::string k) {
  return StorageKey{"db", DataModel::Document, std::move(ns), std::move(k)};
}
StorageValue mem_value(std::string payload, std::optional<std::uint64_t> exp = std::nullopt) {
  return StorageValue{std::move(payload), 1, exp};
}

class MemoryStorageTest : public ::testing::Test {
 protected:
  std::uint64_t now = 1000;
  std::shared_ptr<MemoryStorage> store = MemoryStorage::create({false, [this] { return now; }});
};

TEST_F(MemoryStorageTest, PutGetDeleteAndExpiry) {
  ASSERT_TRUE(store->put(mem_key("c", "a"), mem_value("1")));
  ASSERT_TRUE(store->put(mem_key("c", "b"), mem_value("2", 1000)));
  ASSERT_TRUE(store->put(mem_key("c", "c"), mem_value("3", 1001)));
  EXPECT_EQ(store->get(mem_key("c", "a"))->value().payload, "1");
  EXPECT_FALSE(store->get(mem_key("c", "b"))->has_value());  // expires exactly now
  EXPECT_TRUE(store->get_entry(mem_key("c", "c"))->has_value());
  ASSERT_TRUE(store->delete_key(mem_key("c", "a")));
  EXPECT_FALSE(store->get(mem_key("c", "a"))->has_value());
  EXPECT_FALSE(store->commit_batch_is_durable_and_atomic());
  ASSERT_NE(store->pinned_keys(), nullptr);
  ASSERT_FALSE(storage_pins_acquire(*store->pinned_keys(), {storage_encode_key(mem_key("c", "c"))}, "t1"));
  EXPECT_FALSE(store->put(mem_key("c", "c"), mem_value("x")));
  EXPECT_FALSE(store->commit_batch({BatchOp::remove(mem_key("c", "c"))}));
  storage_pins_release(*store->pinned_keys(), "t1");
  EXPECT_TRUE(store->put(mem_key("c", "c"), mem_value("x")));

  auto bad = store->put(StorageKey{std::string("d\0b", 3), DataModel::Document, "c", "k"}, mem_value("x"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "invalid storage key: database must not contain a NUL byte (0x00)");
}

TEST_F(MemoryStorageTest, BatchOrderDecides) {
  ASSERT_TRUE(
      store->commit_batch({BatchOp::put(mem_key("c", "x"), mem_value("v")), BatchOp::remove(mem_key("c", "x"))}));
  EXPECT_FALSE(store->get(mem_key("c", "x"))->has_value());
  ASSERT_TRUE(
      store->commit_batch({BatchOp::remove(mem_key("c", "x")), BatchOp::put(mem_key("c", "x"), mem_value("v"))}));
  EXPECT_EQ(store->get(mem_key("c", "x"))->value().payload, "v");
}

TEST_F(MemoryStorageTest, ListExpiredWalksAtMostLimitKeys) {
  for (auto k : {"a", "b", "c"}) ASSERT_TRUE(store->put(mem_key("c", k), mem_value("v")));
  Bytes prefix = storage_encode_namespace_prefix(DataModel::Document, "db", "c");
  auto first = store->list_expired(prefix, std::nullopt, 2);
  ASSERT_TRUE(first && *first);
  EXPECT_TRUE((*first)->keys.empty());
  EXPECT_EQ((*first)->next_after, storage_encode_key(mem_key("c", "b")));
  auto second = store->list_expired(prefix, (*first)->next_after, 2);
  EXPECT_TRUE((*second)->keys.empty());
  EXPECT_FALSE((*second)->next_after);
  now = 5000;
  ASSERT_TRUE(store->put(mem_key("c", "d"), mem_value("v", 10)));
  auto third = store->list_expired(prefix, std::nullopt, 0);  // limit 0 examines one key
  EXPECT_TRUE((*third)->keys.empty());
  EXPECT_EQ((*third)->next_after, storage_encode_key(mem_key("c", "a")));
  auto all = store->list_expired(prefix, std::nullopt, 10);
  ASSERT_EQ((*all)->keys.size(), 1u);
  EXPECT_EQ((*all)->keys[0], mem_key("c", "d"));
}

TEST_F(MemoryStorageTest, NamespaceScanPages) {
  for (auto k : {"a", "b", "c"}) ASSERT_TRUE(store->put(mem_key("n", k), mem_value(k)));
  ASSERT_TRUE(store->put(mem_key("n2", "z"), mem_value("z")));
  auto page = store->scan_namespace(DataModel::Document, "db", "n", {"", std::nullopt, 3});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->items.size(), 3u);
  EXPECT_FALSE(page->next_after);
  page = store->scan_namespace(DataModel::Document, "db", "n", {"", std::nullopt, 2});
  ASSERT_EQ(page->items.size(), 2u);
  ASSERT_TRUE(page->next_after);
  EXPECT_EQ(*page->next_after, storage_encode_key(mem_key("n", "b")));
  page = store->scan_namespace(DataModel::Document, "db", "n", {"", page->next_after, 2});
  ASSERT_EQ(page->items.size(), 1u);
  EXPECT_EQ(page->items[0].first.key, "c");
  // A cursor before the range starts at the range; one past it gives nothing.
  page = store->scan_namespace(DataModel::Document, "db", "n", {"", Bytes("\x01"), 0});
  EXPECT_EQ(page->items.size(), 3u);
  page = store->scan_namespace(DataModel::Document, "db", "n", {"", Bytes("\x7f"), 0});
  EXPECT_TRUE(page->items.empty());
  EXPECT_FALSE(page->next_after);
  auto all = store->scan_prefix("");
  EXPECT_EQ(all->size(), 4u);
}

}  // namespace
}  // namespace quorvyn::storage
