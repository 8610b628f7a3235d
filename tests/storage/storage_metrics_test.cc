#include "storage/storage_metrics.h"

#include <gtest/gtest.h>

#include "test_util/temp_dir.h"

namespace quorvyn::storage {
namespace {

TEST(StorageMetricsTest, EstimatesFollowWritesDeletesAndReopen) {
  test_util::TempDir tmp;
  auto o = storage_open_options_default(tmp.path());
  o.fsync = false;
  auto e = *storage_open_append_log(o);
  EXPECT_EQ(storage_live_index_keys(*e), 0u);
  EXPECT_EQ(storage_index_memory_bytes(*e), 0u);
  EXPECT_EQ(e->index_key_bytes(), 0u);
  EXPECT_EQ(storage_locator_cache_entries(*e), 0u);
  EXPECT_EQ(storage_index_snapshot_state_label(storage_index_state_label(*e)), "absent-or-invalid");

  StorageKey k{"db", DataModel::Document, "c", "key"};  // 9 encoded bytes
  ASSERT_TRUE(e->put(k, StorageValue{std::string(90, 'v'), 1, std::nullopt}));
  EXPECT_EQ(storage_live_index_keys(*e), 1u);
  EXPECT_EQ(storage_index_memory_bytes(*e), 9u + 90 + 48);
  EXPECT_EQ(e->index_key_bytes(), 9u + 64);
  ASSERT_TRUE(e->put(k, StorageValue{std::string(10, 'v'), 1, std::nullopt}));  // replacing re-charges
  EXPECT_EQ(storage_index_memory_bytes(*e), 9u + 10 + 48);
  EXPECT_EQ(e->index_key_bytes(), 9u + 64);
  ASSERT_TRUE(
      e->commit_batch({BatchOp::put(StorageKey{"db", DataModel::Document, "c", "k2"}, StorageValue{"ab", 1, {}})}));
  std::uint64_t both = storage_index_memory_bytes(*e);
  EXPECT_EQ(both, (9u + 10 + 48) + (8u + 2 + 48));
  ASSERT_TRUE(e->close());
  e.reset();
  e = *storage_open_append_log(o);
  EXPECT_EQ(storage_index_memory_bytes(*e), both);  // recomputed from scratch at open
  ASSERT_TRUE(e->delete_key(k));
  EXPECT_EQ(storage_index_memory_bytes(*e), 8u + 2 + 48);
  EXPECT_EQ(e->index_key_bytes(), 8u + 64);
}

TEST(StorageMetricsTest, SnapshotLifecycle) {
  test_util::TempDir tmp;
  auto o = storage_open_options_default(tmp.path());
  o.fsync = false;
  o.index_snapshot_enabled = true;
  auto label = [](AppendLogEngine& e) { return storage_index_snapshot_state_label(storage_index_state_label(e)); };
  StorageKey a{"db", DataModel::Document, "c", "a"};
  StorageKey b{"db", DataModel::Document, "c", "b"};
  {
    auto e = *storage_open_append_log(o);
    EXPECT_EQ(label(*e), "absent-or-invalid");
    ASSERT_TRUE(e->put(a, StorageValue{"1", 1, {}}));
    ASSERT_TRUE(e->put(b, StorageValue{"2", 1, {}}));
    ASSERT_TRUE(e->close());
  }
  {
    auto e = *storage_open_append_log(o);
    EXPECT_EQ(e->load_mode(), 1);
    EXPECT_EQ(label(*e), "present-and-current");
    EXPECT_EQ((*e->get(b))->payload, "2");
    ASSERT_TRUE(e->delete_key(b));
    ASSERT_TRUE(e->put(a, StorageValue{"3", 1, {}}));
    EXPECT_EQ(label(*e), "present-and-usable");
    // Dropped without close: the snapshot stays behind the log.
  }
  {
    auto e = *storage_open_append_log(o);
    EXPECT_EQ(e->load_mode(), 2);
    EXPECT_EQ((*e->get(a))->payload, "3");
    EXPECT_FALSE(*e->get(b));
    EXPECT_EQ(storage_live_index_keys(*e), 1u);
    // Periodic snapshots: the write that crosses the interval takes one.
    e->set_index_snapshot_interval(3);
    storage_index_snapshot_remove(tmp.path());
    ASSERT_TRUE(e->put(b, StorageValue{"4", 1, {}}));
    ASSERT_TRUE(e->put(b, StorageValue{"5", 1, {}}));
    EXPECT_EQ(label(*e), "absent-or-invalid");
    ASSERT_TRUE(e->put(b, StorageValue{"6", 1, {}}));
    EXPECT_EQ(label(*e), "present-and-current");
  }
}

}  // namespace
}  // namespace quorvyn::storage
