#include "core/query_cache/storage_query_cache_store.h"

#include <gtest/gtest.h>

#include "storage/memory_storage.h"

namespace quorvyn::core {
namespace {

struct StoreFixture {
  std::uint64_t now = 1000;
  std::shared_ptr<storage::MemoryStorage> storage = storage::MemoryStorage::create({false, [this] { return now; }});
  StorageQueryCacheStore store{storage};

  CachedQueryResult entry(std::string key, std::vector<CacheDependency> deps, std::int64_t expires = 5000) {
    return {protocol::response_success("filled-by", protocol::ResponseMessage{key}), std::move(deps), now, expires,
            std::move(key)};
  }
  std::size_t stored(std::string_view database) {
    auto all = storage->scan_prefix(
        storage::storage_encode_namespace_prefix(storage::DataModel::QueryCacheResult, database, "query_cache"));
    return all ? all->size() : 0;
  }
};

TEST(StorageQueryCacheStore, StoresLooksUpAndInvalidatesPerDatabase) {
  StoreFixture f;
  f.store.cache_store("shop", f.entry("k-users", {CacheDependency::sql_table("users")}), f.store.cache_snapshot());
  f.store.cache_store("shop", f.entry("k-lit", {CacheDependency::literal()}), f.store.cache_snapshot());
  f.store.cache_store("other", f.entry("k-users", {CacheDependency::sql_table("users")}), f.store.cache_snapshot());
  auto hit = f.store.cache_lookup("shop", "k-users", f.now);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->data, protocol::ResponseData(protocol::ResponseMessage{"k-users"}));
  EXPECT_FALSE(f.store.cache_lookup("shop", "k-missing", f.now));

  f.store.cache_invalidate("shop", {CacheDependency::sql_table("orders")});
  EXPECT_EQ(f.stored("shop"), 2u);
  f.store.cache_invalidate("shop", {CacheDependency::sql_any_table()});
  EXPECT_EQ(f.stored("shop"), 1u);  // the literal survives
  EXPECT_EQ(f.stored("other"), 1u);
  f.store.cache_invalidate("shop", {});
  EXPECT_EQ(f.stored("shop"), 0u);
  EXPECT_EQ(f.stored("other"), 1u);
}

TEST(StorageQueryCacheStore, NothingIsStoredAcrossAWriteAndExpiryEndsAnswers) {
  StoreFixture f;
  auto before = f.store.cache_snapshot();
  f.store.cache_write_begin();
  f.store.cache_store("db", f.entry("a", {}), f.store.cache_snapshot());  // write in flight
  f.store.cache_write_end();
  f.store.cache_store("db", f.entry("b", {}), before);  // generation moved since
  EXPECT_EQ(f.stored("db"), 0u);

  f.store.cache_store("db", f.entry("c", {}, 2000), f.store.cache_snapshot());
  EXPECT_TRUE(f.store.cache_lookup("db", "c", 1999));
  EXPECT_FALSE(f.store.cache_lookup("db", "c", 2000));
  f.now = 2000;
  EXPECT_EQ(f.stored("db"), 0u);  // the storage dropped it as well
}

TEST(StorageQueryCacheStore, UnreadableEntriesMissAndAreKeptByTargetedInvalidation) {
  StoreFixture f;
  auto at = runtime_query_cache_key("db", "bad");
  ASSERT_TRUE(at);
  ASSERT_TRUE(f.storage->put(*at, storage::StorageValue{"not json", 1, std::nullopt}));
  EXPECT_FALSE(f.store.cache_lookup("db", "bad", f.now));
  f.store.cache_invalidate("db", {CacheDependency::sql_any_table()});
  EXPECT_EQ(f.stored("db"), 1u);
  f.store.cache_invalidate("db", {});
  EXPECT_EQ(f.stored("db"), 0u);
}

}  // namespace
}  // namespace quorvyn::core
