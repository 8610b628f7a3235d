#include "storage/recovery.h"

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "storage/segment.h"
#include "test_util/temp_dir.h"

namespace quorvyn::storage {
namespace {

using namespace std::string_literals;

std::string put(std::string_view key, std::string_view value, std::uint64_t version = 1) {
  return *encode_record_frame_v1(RecordView{key, value, version, kNoExpiry, DataModel::SqlRow, kOpPut});
}
std::string del(std::string_view key) {
  return *encode_record_frame_v1(RecordView{key, "", 0, kNoExpiry, DataModel::SqlRow, kOpDelete});
}
std::string op7(std::string_view key) {
  return *encode_record_frame_v1(RecordView{key, "", 0, kNoExpiry, DataModel::SqlRow, 7});
}
Bytes ik(std::string_view key) { return "\x01"s + std::string(key); }

class RecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(platform::create_directories(dir_.path() / "segments")); }
  void segment(std::uint64_t id, const std::string& bytes) {
    ASSERT_TRUE(platform::write_file_atomic(storage_segment_path(dir_.path(), id), bytes));
  }
  RecoveryScan full(const std::vector<std::uint64_t>& ids) {
    auto r = storage_recovery_full_scan(dir_.path(), ids);
    EXPECT_TRUE(r);
    return std::move(*r);
  }
  test_util::TempDir dir_;
};

TEST_F(RecoveryTest, FullScanAppliesPutsDeletesAndBatches) {
  std::vector<RecordView> batch = {RecordView{"b", "vb", 5, 77, DataModel::SqlRow, kOpPut},
                                   RecordView{"c", "vc", 6, kNoExpiry, DataModel::SqlRow, kOpPut}};
  std::string seg1 = put("a", "1") + del("a") + put("a", "22", 3) + op7("z");
  std::uint64_t batch_at = seg1.size();
  auto v2 = *encode_batch_frame_v2(batch);
  seg1 += v2.frame;
  segment(1, seg1);
  auto scan = full({1});
  EXPECT_EQ(scan.stats.frames_applied, 4u);
  EXPECT_EQ(scan.stats.tombstones, 1u);
  EXPECT_EQ(scan.stats.unknown_ops, 1u);
  EXPECT_EQ(scan.stats.segments_scanned, 1u);
  ASSERT_EQ(scan.index.size(), 3u);
  const auto& a = scan.index.at(ik("a"));
  EXPECT_EQ(a.version, 3u);
  EXPECT_EQ(a.value_len, 2u);
  EXPECT_EQ(a.member, kSingleRecordMember);
  const auto& c = scan.index.at(ik("c"));
  EXPECT_EQ(c.offset, batch_at);
  EXPECT_EQ(c.member, 1u);
  EXPECT_EQ(c.member_offset, v2.members[1].offset);
  EXPECT_EQ(c.member_len, v2.members[1].length);
  EXPECT_EQ(scan.index.at(ik("b")).expires_at_ms, 77u);
  EXPECT_FALSE(scan.stats.valid_tail_length());
  EXPECT_TRUE(storage_recovery_check(scan.stats, false));
}

TEST_F(RecoveryTest, TornTailIsFoundOnlyInTheLastSegment) {
  std::string good = put("a", "1");
  std::string torn = put("b", "2").substr(0, 20);
  segment(1, good);
  segment(2, good + torn);
  auto scan = full({1, 2});
  EXPECT_TRUE(scan.stats.truncated_tail);
  EXPECT_EQ(scan.stats.torn_tail_offset, good.size());
  EXPECT_EQ(scan.stats.valid_tail_length(), good.size());
  EXPECT_EQ(scan.stats.sealed_truncations, 0u);
  EXPECT_TRUE(storage_recovery_check(scan.stats, false));  // a torn tail is cut, not refused

  segment(1, good + torn);
  segment(2, good);
  auto sealed = full({1, 2});
  EXPECT_TRUE(sealed.stats.truncated_tail);
  EXPECT_FALSE(sealed.stats.torn_tail_offset);
  EXPECT_EQ(sealed.stats.sealed_truncations, 1u);
  auto refused = storage_recovery_check(sealed.stats, false);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("1 sealed segment(s) end in a frame cut short"), std::string::npos);
  EXPECT_TRUE(storage_recovery_check(sealed.stats, true));
}

TEST_F(RecoveryTest, DamageIsCountedAndRefusedUnlessAllowed) {
  std::string a = put("a", "1"), b = put("b", "2");
  std::string bad_crc = b;
  bad_crc.back() ^= 1;
  std::string future = b;
  future[4] = 3;
  segment(1, a + bad_crc + put("c", "3"));
  segment(2, a + future);
  segment(3, "XXXX" + b);
  auto scan = full({1, 2, 3});
  EXPECT_EQ(scan.stats.checksum_failures, 2u);
  EXPECT_EQ(scan.stats.unknown_version_frames, 1u);
  EXPECT_FALSE(scan.index.contains(ik("c")));  // nothing after the bad frame is applied
  EXPECT_EQ(scan.stats.corrupt_tail_offset, 0u);
  EXPECT_EQ(scan.stats.valid_tail_length(), 0u);
  auto refused = storage_recovery_check(scan.stats, false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "storage recovery found damage: 2 frame(s) failed their checksum; 1 frame(s) carry a format version this "
            "build does not read; the records in them cannot be read, so the data dir is not opened. Run `quorvyn "
            "storage check` to inspect it, restore the files from a backup, or set allow_checksum_failures = true in "
            "[storage] to open it without them");
}

TEST_F(RecoveryTest, MissingSegmentsAreReportedByBothScans) {
  segment(1, put("a", "1"));
  segment(3, put("b", "2"));
  auto scan = full({1, 2, 3});
  EXPECT_EQ(scan.stats.missing_segments, std::vector<std::uint64_t>{2});
  EXPECT_EQ(scan.stats.segments_scanned, 2u);
  auto refused = storage_recovery_check(scan.stats, false);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message().find("1 segment file(s) listed in the manifest are missing (2)"),
            std::string::npos);

  auto tail = storage_recovery_tail_scan(dir_.path(), {1, 2, 3}, {1}, 0);
  ASSERT_TRUE(tail && tail->has_value());
  EXPECT_EQ((*tail)->stats.missing_segments, std::vector<std::uint64_t>{2});
  auto base_gone = storage_recovery_tail_scan(dir_.path(), {2, 3}, {2, 3}, 0);
  ASSERT_TRUE(base_gone && base_gone->has_value());
  EXPECT_EQ((*base_gone)->stats.missing_segments, std::vector<std::uint64_t>{2});
}

TEST_F(RecoveryTest, TailScanResumesFromTheBase) {
  std::string seg2_head = put("x", std::string(100, 'x'));
  segment(1, put("a", "1"));
  segment(2, seg2_head + del("a") + put("b", "2"));
  segment(3, put("a", "3") + op7("q"));
  auto tail = storage_recovery_tail_scan(dir_.path(), {1, 2, 3}, {1, 2}, seg2_head.size());
  ASSERT_TRUE(tail && tail->has_value());
  const RecoveryScan& s = **tail;
  EXPECT_EQ(s.stats.segments_scanned, 2u);
  EXPECT_EQ(s.stats.frames_applied, 2u);
  EXPECT_EQ(s.stats.tombstones, 1u);
  EXPECT_EQ(s.stats.unknown_ops, 1u);
  EXPECT_TRUE(s.deleted_keys.empty());  // "a" was put again in segment 3
  EXPECT_EQ(s.index.at(ik("a")).segment, 3u);
  EXPECT_FALSE(s.index.contains(ik("x")));

  auto only2 = storage_recovery_tail_scan(dir_.path(), {1, 2}, {1, 2}, seg2_head.size());
  ASSERT_TRUE(only2 && only2->has_value());
  EXPECT_EQ((*only2)->deleted_keys, (std::set<Bytes, std::less<>>{ik("a")}));
  EXPECT_FALSE((*only2)->index.contains(ik("a")));

  struct Stale {
    std::vector<std::uint64_t> current, base;
    std::uint64_t len;
  } stale[] = {{{2, 3}, {1, 2}, 0}, {{1, 2}, {}, 0}, {{1}, {1, 2}, 0}, {{1, 2}, {1, 2}, 100000}};
  for (const auto& c : stale) {
    auto r = storage_recovery_tail_scan(dir_.path(), c.current, c.base, c.len);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->has_value());
  }
}

TEST_F(RecoveryTest, ProgressLinesFollowTheClock) {
  std::vector<std::uint64_t> ids;
  for (std::uint64_t i = 1; i <= 20; ++i) {
    segment(i, put("k" + std::to_string(i), "v"));
    ids.push_back(i);
  }
  int calls = 0;
  std::vector<std::string> lines;
  // Each segment takes one second: segment i starts at t = i - 1.
  RecoveryProgress p{[&] { return calls++ == 0 ? 0.0 : static_cast<double>(calls - 2 < 0 ? 0 : calls - 2); },
                     [&](const std::string& l) { lines.push_back(l); }};
  auto scan = storage_recovery_full_scan(dir_.path(), ids, p);
  ASSERT_TRUE(scan);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "[storage] recovery in progress: segment 3/20, 2 keys, 2 frames applied, 2s elapsed\n");
  EXPECT_TRUE(lines[1].starts_with("[storage] recovery in progress: segment 8/20,"));
  EXPECT_TRUE(lines[3].starts_with("[storage] recovery in progress: segment 18/20,"));
  EXPECT_EQ(lines[4], "[storage] recovery complete: 20 segments, 20 keys, 20 frames in 20.0s\n");

  lines.clear();
  RecoveryProgress fast{[] { return 0.5; }, [&](const std::string& l) { lines.push_back(l); }};
  ASSERT_TRUE(storage_recovery_full_scan(dir_.path(), ids, fast));
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace quorvyn::storage
