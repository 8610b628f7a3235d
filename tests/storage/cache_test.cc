#include "storage/cache.h"

#include <gtest/gtest.h>

namespace quorvyn::storage {
namespace {

using Keys = std::vector<std::string>;

TEST(LruCacheTest, EvictsLeastRecentlyUsed) {
  LruCache<int> c(2);
  c.insert("a", 1);
  c.insert("b", 2);
  ASSERT_NE(c.lookup("a"), nullptr);
  c.insert("c", 3);
  EXPECT_EQ(c.lookup("b"), nullptr);
  EXPECT_EQ(*c.lookup("a"), 1);
  EXPECT_EQ(*c.lookup("c"), 3);
  EXPECT_EQ(c.len(), 2u);
  // Replacing an existing key in a full cache evicts nothing and makes it most recent.
  c.insert("a", 10);
  EXPECT_EQ(c.keys_by_recency(), (Keys{"a", "c"}));
  EXPECT_EQ(*c.lookup("a"), 10);
}

TEST(LruCacheTest, CapacityZeroMeansOneAndRemoveClearReuse) {
  LruCache<int> one(0);
  EXPECT_EQ(one.capacity(), 1u);
  one.insert("x", 1);
  one.insert("y", 2);
  EXPECT_EQ(one.keys_by_recency(), (Keys{"y"}));

  LruCache<std::string> c(3);
  c.insert("a", "1");
  c.insert("b", "2");
  c.insert("c", "3");
  c.remove("b");
  c.remove("missing");
  EXPECT_EQ(c.keys_by_recency(), (Keys{"c", "a"}));
  c.insert("d", "4");  // reuses the freed slot
  EXPECT_EQ(c.keys_by_recency(), (Keys{"d", "c", "a"}));
  c.clear();
  EXPECT_EQ(c.len(), 0u);
  EXPECT_EQ(c.lookup("a"), nullptr);
  c.insert("e", "5");
  c.insert("f", "6");
  EXPECT_EQ(c.keys_by_recency(), (Keys{"f", "e"}));
}

TEST(LruCacheTest, ByteBudgetEvictsButKeepsNewest) {
  LruCache<std::string> c(100, 10);
  c.insert("a", "aaaa", 4);
  c.insert("b", "bbbb", 4);
  EXPECT_EQ(c.bytes(), 8u);
  c.insert("c", "cccc", 4);  // 12 > 10: a goes
  EXPECT_EQ(c.keys_by_recency(), (Keys{"c", "b"}));
  c.insert("b", "bb", 2);  // replacing adjusts the weight
  EXPECT_EQ(c.bytes(), 6u);
  c.insert("huge", std::string(50, 'x'), 50);  // alone above the budget: stays, others go
  EXPECT_EQ(c.keys_by_recency(), (Keys{"huge"}));
  EXPECT_EQ(c.bytes(), 50u);
  c.remove("huge");
  EXPECT_EQ(c.bytes(), 0u);
}

}  // namespace
}  // namespace quorvyn::storage
