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
  EXPECT_EQ(index_snapshot_label_text(storage_index_state_label(*e)), "absent-or-invalid");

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

TEST(StorageMetricsTest, SnapshotStateLabels) {
  using S = IndexSnapshotLabel;
  struct Case {
    std::optional<SnapshotPosition> snap;
    std::vector<std::uint64_t> m;
    std::uint64_t a, n;
    S want;
  };
  std::vector<Case> cases = {
      {std::nullopt, {1}, 1, 0, S::AbsentOrInvalid},
      {SnapshotPosition{{1, 2}, 2, 100}, {1, 2}, 2, 100, S::PresentAndCurrent},
      {SnapshotPosition{{1, 2}, 2, 100}, {1, 2}, 2, 150, S::PresentAndUsable},
      {SnapshotPosition{{1, 2}, 2, 100}, {1, 2}, 2, 50, S::PresentButStale},
      {SnapshotPosition{{1, 2}, 2, 100}, {1, 2, 3}, 3, 0, S::PresentAndUsable},
      {SnapshotPosition{{1, 2}, 2, 100}, {5}, 5, 0, S::PresentButStale},
      {SnapshotPosition{{1, 2}, 2, 100}, {1, 3}, 3, 0, S::PresentButStale},
      {SnapshotPosition{{}, 0, 0}, {1}, 1, 0, S::PresentButStale},
  };
  for (const auto& c : cases) EXPECT_EQ(index_snapshot_label_of(c.snap, c.m, c.a, c.n), c.want);
  EXPECT_EQ(index_snapshot_label_text(S::PresentAndUsable), "present-and-usable");
}

}  // namespace
}  // namespace quorvyn::storage
