#include "storage/compaction.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/fs.h"
#include "storage/frame.h"
#include "storage/maintenance.h"
#include "storage/segment.h"
#include "test_util/temp_dir.h"

namespace quorvyn::storage {
namespace {

namespace fs = std::filesystem;

StorageKey ck(std::string k) { return StorageKey{"db", DataModel::SqlRow, "t", std::move(k)}; }
StorageValue cv(std::string p, std::optional<std::uint64_t> exp = std::nullopt) {
  return StorageValue{std::move(p), 3, exp};
}

StorageOpenOptions copts(const fs::path& dir, std::uint64_t segment_max = 64ull << 20) {
  auto o = storage_open_options_default(dir);
  o.fsync = false;
  o.segment_max_bytes = segment_max;
  return o;
}

std::shared_ptr<AppendLogEngine> copen(const StorageOpenOptions& o) {
  auto e = storage_open_append_log(o);
  EXPECT_TRUE(e) << (e ? "" : e.error().message());
  return *e;
}

void expect_value(AppendLogEngine& e, const std::string& k, const std::string& v) {
  auto r = e.get(ck(k));
  ASSERT_TRUE(r) << r.error().message();
  ASSERT_TRUE(*r) << k;
  EXPECT_EQ((*r)->payload, v) << k;
}

TEST(CompactionTest, FullPassOnEmptyStore) {
  test_util::TempDir tmp;
  auto e = copen(copts(tmp.path()));
  auto r = compact(*e);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->live_entries, 0u);
  EXPECT_EQ(r->new_segment, 2u);
  EXPECT_EQ(e->manifest_copy().segments, (std::vector<std::uint64_t>{2}));
  EXPECT_FALSE(fs::exists(storage_segment_path(tmp.path(), 1)));
  EXPECT_EQ(fs::file_size(storage_segment_path(tmp.path(), 2)), 0u);
  EXPECT_EQ(compaction_report_lines(*r),
            "storage compact:\n  live_entries : 0\n  dropped      : 0\n  new_segment  : 2\n");
}

TEST(CompactionTest, FullPassKeepsEveryLiveRecord) {
  test_util::TempDir tmp;
  auto o = copts(tmp.path(), 4096);
  std::uint64_t now = platform::wall_clock_ms();
  {
    auto e = copen(o);
    for (int round = 0; round < 5; ++round) {
      for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(e->put(ck(fmt::format("k{:03}", i)), cv(fmt::format("r{}-{}", round, i))));
    }
    ASSERT_TRUE(e->commit_batch({BatchOp::put(ck("batch"), cv("b")), BatchOp::remove(ck("k000"))}));
    ASSERT_TRUE(e->put(ck("gone"), cv("x", now - 1)));
    ASSERT_TRUE(e->put(ck("later"), cv("y", now + 3600000)));
    ASSERT_GT(e->manifest_copy().segments.size(), 2u);
    std::uint64_t before = storage_segment_bytes(*e);
    auto r = compact(*e);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->live_entries, 41u);  // k001..k039, batch, later
    EXPECT_EQ(e->manifest_copy().segments, (std::vector<std::uint64_t>{r->new_segment}));
    EXPECT_LT(storage_segment_bytes(*e), before);
    EXPECT_EQ(e->live_index_keys(), 41u);
    for (int i = 1; i < 40; ++i) expect_value(*e, fmt::format("k{:03}", i), fmt::format("r4-{}", i));
    EXPECT_FALSE(*e->get(ck("k000")));
    EXPECT_FALSE(*e->get(ck("gone")));
    expect_value(*e, "later", "y");
    EXPECT_EQ((*e->get(ck("later")))->expires_at_ms, now + 3600000);
    ASSERT_TRUE(e->put(ck("after"), cv("z")));  // the new segment takes appends
    ASSERT_TRUE(e->close());
  }
  auto e = copen(o);
  EXPECT_EQ(e->live_index_keys(), 42u);
  for (int i = 1; i < 40; ++i) expect_value(*e, fmt::format("k{:03}", i), fmt::format("r4-{}", i));
  expect_value(*e, "after", "z");
  expect_value(*e, "batch", "b");
}

TEST(CompactionTest, UninterpretableFramesArePreservedFirst) {
  test_util::TempDir tmp;
  {
    auto e = copen(copts(tmp.path()));
    ASSERT_TRUE(e->put(ck("a"), cv("1")));
    ASSERT_TRUE(e->close());
  }
  std::string frame_key("db\0t\0odd", 8);
  RecordView odd{frame_key, "mystery", 1, kNoExpiry, DataModel::SqlRow, 9};
  Bytes frame = *encode_record_frame_v1(odd);
  {
    auto f = platform::File::open(storage_segment_path(tmp.path(), 1), platform::File::Mode::Append);
    ASSERT_TRUE(f->write_all(frame));
  }
  auto e = copen(copts(tmp.path()));
  EXPECT_EQ(e->recovery_report().unknown_ops, 1u);
  auto r = compact(*e);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->preserved_frames, 1u);
  EXPECT_EQ(r->preserved_ops, 1u);
  auto bytes = storage_segment_read_all(tmp.path(), r->new_segment);
  ASSERT_TRUE(bytes && *bytes);
  EXPECT_EQ((*bytes)->substr(0, frame.size()), frame);
  expect_value(*e, "a", "1");
}

TEST(CompactionTest, RefusesAfterRecoveryLostRecords) {
  test_util::TempDir tmp;
  auto o = copts(tmp.path());
  {
    auto e = copen(o);
    ASSERT_TRUE(e->put(ck("a"), cv("1")));
    ASSERT_TRUE(e->put(ck("b"), cv("2")));
    ASSERT_TRUE(e->close());
  }
  {
    auto f = platform::File::open(storage_segment_path(tmp.path(), 1), platform::File::Mode::ReadWrite);
    ASSERT_TRUE(f->write_at(6, "\xAA"));  // damage the first frame's checksum
  }
  o.allow_checksum_failures = true;  // open refuses the damage unless told otherwise
  auto e = copen(o);
  ASSERT_EQ(e->recovery_report().checksum_failures, 1u);
  std::string loss =
      "the recovery scan stopped on 1 checksum failure(s), so every record after the damaged frame in that segment "
      "is missing from the live set";
  EXPECT_EQ(recovery_loss_description(*e), loss);
  auto full = compact(*e);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().message().rfind("refusing to compact: " + loss + ". Compaction rewrites the live set", 0), 0u);
  auto bounded = compact_bounded(*e, 1 << 20);
  ASSERT_FALSE(bounded);
  EXPECT_EQ(bounded.error().message(), "refusing to compact: " + loss +
                                           ". Compaction unlinks the segments it rewrites, so compacting now would "
                                           "make that loss permanent.");
  EXPECT_TRUE(fs::exists(storage_segment_path(tmp.path(), 1)));
  EXPECT_TRUE(compact_discarding_unrecovered_records(*e));
}

TEST(CompactionTest, BoundedPassRewritesOldestSealedSegments) {
  test_util::TempDir tmp;
  auto o = copts(tmp.path(), 2048);
  auto e = copen(o);
  {
    auto r = compact_bounded(*e, 1 << 20);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->outcome, BoundedCompactionReport::Outcome::NothingToDo);  // only the active segment
  }
  std::uint64_t now = platform::wall_clock_ms();
  ASSERT_TRUE(e->put(ck("expiring"), cv(std::string(50, 'e'), now + 150)));
  for (int round = 0; round < 6; ++round) {
    for (int i = 0; i < 20; ++i)
      ASSERT_TRUE(e->put(ck(fmt::format("k{:02}", i)), cv(fmt::format("r{}-{:080}", round, i))));
  }
  ASSERT_TRUE(e->put(ck("stable"), cv("s")));
  auto segments = e->manifest_copy().segments;
  ASSERT_GT(segments.size(), 4u);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // "expiring" is now expired
  std::uint64_t mem_before = e->index_memory_bytes();
  auto r = compact_bounded(*e, 1);  // tiny budget: the first segment alone
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->segments_compacted, 1u);
  EXPECT_EQ(r->expired_removed, 1u);
  EXPECT_LT(e->index_memory_bytes(), mem_before);
  auto after = e->manifest_copy().segments;
  EXPECT_EQ(after.back(), segments.back());  // the active segment stays last
  EXPECT_FALSE(fs::exists(storage_segment_path(tmp.path(), segments[0])));
  for (int i = 0; i < 20; ++i) expect_value(*e, fmt::format("k{:02}", i), fmt::format("r5-{:080}", i));

  // Everything in the sealed segments superseded: no new segment, next id unchanged.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(e->put(ck(fmt::format("k{:02}", i)), cv("final")));
  ASSERT_TRUE(e->put(ck("stable"), cv("s2")));
  std::uint64_t next_id = e->manifest_copy().next_id;
  auto all_sealed = compact_bounded(*e, 1ull << 40);
  ASSERT_TRUE(all_sealed) << all_sealed.error().message();
  EXPECT_EQ(e->manifest_copy().segments.size(), 1u + (all_sealed->new_segment ? 1 : 0));
  if (all_sealed->outcome == BoundedCompactionReport::Outcome::CompactedWithoutSegment) {
    EXPECT_EQ(e->manifest_copy().next_id, next_id);
  }
  ASSERT_TRUE(e->close());
  e.reset();
  auto again = copen(o);
  for (int i = 0; i < 20; ++i) expect_value(*again, fmt::format("k{:02}", i), "final");
  expect_value(*again, "stable", "s2");
}

TEST(CompactionTest, BoundedPassWithoutLiveRecordsWritesNoSegment) {
  test_util::TempDir tmp;
  auto o = copts(tmp.path(), 200);
  auto e = copen(o);
  ASSERT_TRUE(e->put(ck("a"), cv(std::string(150, 'a'))));
  ASSERT_TRUE(e->put(ck("a"), cv(std::string(150, 'b'))));  // rolls; segment 1 holds only garbage
  ASSERT_EQ(e->manifest_copy().segments, (std::vector<std::uint64_t>{1, 2}));
  auto r = compact_bounded(*e, 1 << 20);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->outcome, BoundedCompactionReport::Outcome::CompactedWithoutSegment);
  EXPECT_EQ(e->manifest_copy().segments, (std::vector<std::uint64_t>{2}));
  EXPECT_EQ(e->manifest_copy().next_id, 3u);
  expect_value(*e, "a", std::string(150, 'b'));
}

TEST(CompactionTest, BoundedPassChoosesAPrefixWithinBudget) {
  test_util::TempDir tmp;
  auto o = copts(tmp.path(), 1000);
  auto e = copen(o);
  // Distinct keys only: every sealed segment is fully live.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(e->put(ck(fmt::format("k{:02}", i)), cv(std::string(200, 'v'))));
  auto segments = e->manifest_copy().segments;
  ASSERT_GE(segments.size(), 4u);
  std::uint64_t first = fs::file_size(storage_segment_path(tmp.path(), segments[0]));
  // One segment without garbage would gain nothing: the first two are merged instead.
  auto r = compact_bounded(*e, first);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->segments_compacted, 2u);
  EXPECT_EQ(r->outcome, BoundedCompactionReport::Outcome::Compacted);
  auto after = e->manifest_copy().segments;
  EXPECT_EQ(after.front(), *r->new_segment);  // the new segment goes first
  EXPECT_EQ(after.size(), segments.size() - 1);
  for (int i = 0; i < 40; ++i) expect_value(*e, fmt::format("k{:02}", i), std::string(200, 'v'));
  EXPECT_EQ(r->records_rewritten, r->bytes_written / (5 + 200 + 35));
}

TEST(CompactionTest, SpaceMeasurementAndAdvice) {
  test_util::TempDir tmp;
  auto e = copen(copts(tmp.path()));
  SpaceReport empty = storage_measure_compaction_space(*e);
  EXPECT_EQ(empty.disk_segments, 0u);
  EXPECT_EQ(empty.disk_live, 0u);
  EXPECT_EQ(empty.reclaimable(), 0u);
  EXPECT_EQ(empty.percent(), 0u);
  EXPECT_FALSE(compaction_advisory(empty, 50, 1));
  EXPECT_TRUE(compaction_advisory(empty, 0, 0));

  // Encoded key of 20 bytes ("\x01db\0t\0" is 6 bytes + 14) and a 100-byte value: 19 + 100 + 35.
  ASSERT_TRUE(e->put(ck("abcdefghijklmn"), cv(std::string(100, 'v'))));
  SpaceReport one = storage_measure_compaction_space(*e);
  EXPECT_EQ(one.disk_live, 154u);
  EXPECT_EQ(one.live_entries, 1u);

  ASSERT_TRUE(platform::write_file_atomic(tmp.path() / "segments" / "notes.txt", "xx"));
  ASSERT_TRUE(platform::write_file_atomic(tmp.path() / "segments" / ".qlog", "xx"));
  ASSERT_TRUE(platform::write_file_atomic(tmp.path() / "segments" / "0000000000000099.qlog", "12345"));
  EXPECT_EQ(storage_measure_compaction_space(*e).orphan_segments, 5u);

  SpaceReport big{1000ull << 20, 200ull << 20, 1, 0};
  EXPECT_EQ(compaction_advisory(big, 50, 268435456),
            "800.0 MiB of 1000.0 MiB on disk (80%) is reclaimable garbage — superseded versions, tombstones and "
            "expired records. `quorvyn storage compact` reclaims it offline; `storage.auto_compaction_enabled = true` "
            "reclaims it online in bounded passes.");
  SpaceReport over{100, 200, 1, 0};
  EXPECT_EQ(over.reclaimable(), 0u);
}

TEST(CompactionTest, AutomaticPassThresholds) {
  struct Case {
    std::uint64_t total, live, min_bytes;
    std::uint32_t min_percent;
    bool due;
  };
  for (const Case& c : {Case{1000, 500, 500, 50, true}, Case{1000, 501, 500, 50, false}, Case{0, 0, 0, 0, true},
                        Case{0, 0, 1, 0, false}, Case{100, 200, 0, 0, true}}) {
    MaintenanceConfig cfg;
    cfg.min_bytes = c.min_bytes;
    cfg.min_percent = c.min_percent;
    EXPECT_EQ(storage_auto_compaction_due(c.total, c.live, cfg), c.due) << c.total << " " << c.live;
  }
  EXPECT_EQ(storage_compaction_pass_line(2, 3145728 + 10, 10, 7, 12),
            "[storage] compacted 2 sealed segment(s): 3.0 MiB reclaimed, 7 live record(s) rewritten, engine lock held "
            "12 ms\n");
  EXPECT_EQ(
      storage_compaction_pass_line(1, 10, 20, 0, 0),
      "[storage] compacted 1 sealed segment(s): 0.0 MiB reclaimed, 0 live record(s) rewritten, engine lock held 0 "
      "ms\n");
}

}  // namespace
}  // namespace quorvyn::storage
