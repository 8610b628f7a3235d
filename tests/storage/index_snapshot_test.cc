#include "storage/index_snapshot.h"

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "test_util/temp_dir.h"

namespace quorvyn::storage {
namespace {

using namespace std::string_literals;

ResidentEntry entry(std::uint64_t segment, std::uint64_t offset, std::optional<std::uint64_t> expiry = {}) {
  ResidentEntry e;
  e.segment = segment;
  e.offset = offset;
  e.frame_len = 40;
  e.value_len = 5;
  e.version = 9;
  e.expires_at_ms = expiry;
  return e;
}

IndexSnapshot sample() {
  IndexSnapshot s;
  s.unknown_ops = 1;
  s.checksum_failures = 2;
  s.unknown_version_frames = 3;
  s.segments = {1, 2};
  s.active_segment = 2;
  s.active_len = 500;
  s.entries
      ["\x01"
       "a\0b\0k"s] = entry(1, 0, 1234);
  ResidentEntry member = entry(2, 100);
  member.member = 3;
  member.member_offset = 60;
  member.member_len = 45;
  s.entries
      ["\x02"
       "x\0y\0z"s] = member;
  return s;
}

TEST(IndexSnapshotTest, WriteReadRoundTrip) {
  test_util::TempDir dir;
  EXPECT_FALSE(storage_index_snapshot_read(dir.path()));
  IndexSnapshot s = sample();
  ASSERT_TRUE(storage_index_snapshot_write(dir.path(), 1, 2, 3, s.segments, 2, 500, s.entries));
  auto back = storage_index_snapshot_read(dir.path());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, s);
  EXPECT_FALSE(platform::file_exists(dir.path() / "index.snapshot.tmp"));
  storage_index_snapshot_remove(dir.path());
  storage_index_snapshot_remove(dir.path());  // a missing file is fine
  EXPECT_FALSE(storage_index_snapshot_read(dir.path()));
}

TEST(IndexSnapshotTest, LayoutAndDamage) {
  IndexSnapshot empty;
  empty.segments = {4, 5, 6};
  Bytes file = storage_index_snapshot_encode(empty);
  EXPECT_EQ(file.size(), 19 + 56 + 8 * 3u);
  EXPECT_EQ(file.substr(0, 7), "QVIDX1\n");
  ASSERT_TRUE(storage_index_snapshot_decode(file));
  EXPECT_TRUE(storage_index_snapshot_decode(file)->entries.empty());

  Bytes full = storage_index_snapshot_encode(sample());
  EXPECT_EQ(full.size(), 19 + 56 + 16 + 2 * (57 + 6u));
  EXPECT_EQ(*storage_index_snapshot_decode(full + "xyz"), sample());  // trailing bytes ignored
  EXPECT_FALSE(storage_index_snapshot_decode(full.substr(0, full.size() - 1)));
  Bytes bad_crc = full;
  bad_crc[40] ^= 1;
  EXPECT_FALSE(storage_index_snapshot_decode(bad_crc));
  Bytes bad_magic = full;
  bad_magic[0] = 'X';
  EXPECT_FALSE(storage_index_snapshot_decode(bad_magic));
  EXPECT_FALSE(storage_index_snapshot_decode(full.substr(0, 18)));
  Bytes huge_len = full;
  for (int i = 11; i < 19; ++i) huge_len[i] = '\xFF';
  EXPECT_FALSE(storage_index_snapshot_decode(huge_len));

  // Re-sealed body with another version, or an expiry flag of 2.
  auto reseal = [](Bytes f) {
    std::uint32_t crc = crc32_ieee(std::string_view(f).substr(19));
    for (int i = 0; i < 4; ++i) f[7 + i] = static_cast<char>(crc >> (8 * i));
    return f;
  };
  Bytes v5 = full;
  v5[19] = 5;
  EXPECT_FALSE(storage_index_snapshot_decode(reseal(v5)));
  Bytes flag2 = full;
  std::size_t first_flag = 19 + 56 + 16 + 4 + 6;
  ASSERT_EQ(flag2[first_flag], 1);
  flag2[first_flag] = 2;
  auto read = storage_index_snapshot_decode(reseal(flag2));
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->entries.begin()->second.expires_at_ms);
}

TEST(IndexSnapshotTest, ClassifiesAgainstTheLog) {
  IndexSnapshot s = sample();  // segments [1, 2], active 2, length 500
  struct Case {
    std::vector<std::uint64_t> segments;
    std::uint64_t active, len;
    std::string_view label;
  } cases[] = {
      {{1, 2}, 2, 500, "present-and-current"},  {{1, 2}, 2, 700, "present-and-usable"},
      {{1, 2, 3}, 3, 10, "present-and-usable"}, {{1, 2}, 2, 400, "present-but-stale"},
      {{3}, 3, 0, "present-but-stale"},         {{2, 3}, 3, 900, "present-but-stale"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(storage_index_snapshot_state_label(storage_index_snapshot_classify(s, c.segments, c.active, c.len)),
              c.label)
        << c.len;
  }
  EXPECT_EQ(storage_index_snapshot_state_label(storage_index_snapshot_classify(std::nullopt, {1}, 1, 0)),
            "absent-or-invalid");
  // An active segment that is not the last listed one is never usable, only current on an exact match.
  IndexSnapshot odd = s;
  odd.active_segment = 1;
  EXPECT_EQ(storage_index_snapshot_classify(odd, {1, 2, 3}, 3, 0), IndexSnapshotState::PresentButStale);
  EXPECT_EQ(storage_index_snapshot_classify(odd, {1, 2}, 1, 500), IndexSnapshotState::PresentAndCurrent);
}

}  // namespace
}  // namespace quorvyn::storage
