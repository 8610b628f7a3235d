#include "storage/partition_index.h"

#include <gtest/gtest.h>

#include "base/ascii_text.h"
#include "platform/fs.h"
#include "storage/crypto.h"
#include "storage/paged_index.h"
#include "storage/segment.h"
#include "test_util/temp_dir.h"

namespace quorvyn::storage {
namespace {

using namespace std::string_literals;

std::string key_of(int i) { return "db\0t\0k"s + fmt::format("{:05}", i); }

std::string put_frame(std::string_view key, std::string_view value) {
  return *encode_record_frame_v1(RecordView{key, value, 1, kNoExpiry, DataModel::SqlRow, kOpPut});
}

TEST(PartitionIndexHexKeysTest, DecodesTheListOrRefusesItWhole) {
  struct Case {
    std::vector<std::string> texts;
    std::optional<std::vector<Bytes>> want;
  };
  const std::vector<Case> cases = {
      {{"0a", "FF", ""}, std::vector<Bytes>{"\x0a", "\xff", ""}},
      {{"00aB7f"}, std::vector<Bytes>{std::string("\x00\xab\x7f", 3)}},
      {{}, std::vector<Bytes>{}},
      {{"0a", "abc"}, std::nullopt},  // odd length spoils the whole list
      {{"zz", "0a"}, std::nullopt},   // not hex
  };
  for (const auto& c : cases) {
    EXPECT_EQ(partition_index_decode_hex_keys(c.texts), c.want) << ::testing::PrintToString(c.texts);
  }
}

class PartitionIndexTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(platform::create_directories(dir_.path() / "segments")); }
  // Segment 1 holding `n` live keys k00000..; returns the segment length.
  std::uint64_t write_keys(int n) {
    std::string seg;
    for (int i = 0; i < n; ++i) seg += put_frame(key_of(i), "v" + std::to_string(i));
    EXPECT_TRUE(platform::write_file_atomic(storage_segment_path(dir_.path(), 1), seg));
    return seg.size();
  }
  std::size_t partition_files() {
    std::size_t n = 0;
    while (platform::file_exists(storage_partition_file_path(dir_.path(), static_cast<std::uint32_t>(n)))) ++n;
    return n;
  }
  test_util::TempDir dir_;
};

TEST_F(PartitionIndexTest, FileNamesAndManifestText) {
  EXPECT_EQ(storage_partition_file_path("/d", 0), "/d/index/partitions/00.idx");
  EXPECT_EQ(storage_partition_file_path("/d", 10), "/d/index/partitions/0a.idx");
  EXPECT_EQ(storage_partition_file_path("/d", 256), "/d/index/partitions/100.idx");
  IndexManifest m{4, 1, {1, 2}, 70, 3, {"0164"}};
  std::string text = storage_index_manifest_to_json(m);
  EXPECT_EQ(text,
            "{\n  \"format_version\": 4,\n  \"partition_count\": 1,\n  \"segments\": [\n    1,\n    2\n  ],\n  "
            "\"active_len\": 70,\n  \"entries\": 3,\n  \"partition_min_keys\": [\n    \"0164\"\n  ]\n}");
  EXPECT_EQ(storage_index_manifest_parse(text), m);
  EXPECT_EQ(storage_index_manifest_parse(R"([4, 1, [1, 2], 70, 3, ["0164"]])"), m);
  EXPECT_EQ(storage_index_manifest_parse(text.substr(0, text.size() - 1) + ", \"seventh\": 1}"), m);
  EXPECT_FALSE(storage_index_manifest_parse(text + " trailing"));
  m.format_version = 3;
  EXPECT_FALSE(storage_index_manifest_parse(storage_index_manifest_to_json(m)));
}

TEST_F(PartitionIndexTest, BuildSplitsIntoPartitionsAndRemovesSurplus) {
  std::uint64_t len = write_keys(1000);
  auto m = storage_partition_index_build(dir_.path(), {1}, 256, len);
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(m->partition_count, 250u);
  EXPECT_EQ(m->entries, 1000u);
  EXPECT_EQ(m->partition_min_keys[1], base::hex_lower("\x01"s + key_of(4)));
  EXPECT_EQ(partition_files(), 250u);
  EXPECT_EQ(storage_index_manifest_read(dir_.path()), *m);
  auto check = storage_partition_index_check(dir_.path(), {1}, len);
  EXPECT_EQ(check, (PartitionIndexStats{true, false, 250, 250, 0, 0, 1000, check.disk_bytes}));
  EXPECT_GT(check.disk_bytes, 0u);
  EXPECT_TRUE(storage_partition_index_check(dir_.path(), {1}, len + 1).stale);

  auto fewer = storage_partition_index_build(dir_.path(), {1}, 0, len);  // 0 behaves as 1
  ASSERT_TRUE(fewer);
  EXPECT_EQ(fewer->partition_count, 1u);
  EXPECT_EQ(partition_files(), 1u);
  std::string three = put_frame(key_of(1), "a") + put_frame(key_of(2), "b") + put_frame(key_of(3), "c");
  ASSERT_TRUE(platform::write_file_atomic(storage_segment_path(dir_.path(), 1), three));
  EXPECT_EQ(storage_partition_index_build(dir_.path(), {1}, 256, three.size())->partition_count, 3u);

  ASSERT_TRUE(platform::write_file_atomic(storage_segment_path(dir_.path(), 1), ""));
  auto empty = storage_partition_index_build(dir_.path(), {1}, 256, 0);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->partition_count, 0u);
  EXPECT_TRUE(empty->partition_min_keys.empty());
  EXPECT_EQ(partition_files(), 0u);
  storage_partition_index_remove(dir_.path());
  EXPECT_FALSE(storage_index_manifest_read(dir_.path()));
  EXPECT_EQ(storage_partition_index_check(dir_.path(), {1}, 0), PartitionIndexStats{});
}

TEST_F(PartitionIndexTest, ReplayKeepsLastPutAndBatchMembers) {
  std::string k = key_of(1), k2 = key_of(2);
  std::string seg =
      put_frame(k, "one") + *encode_record_frame_v1(RecordView{k, "", 0, kNoExpiry, DataModel::SqlRow, kOpDelete}) +
      put_frame(k, "two") + *encode_record_frame_v1(RecordView{k2, "", 0, kNoExpiry, DataModel::SqlRow, 9});
  std::uint64_t batch_at = seg.size();
  std::string k3 = key_of(3);
  std::vector<RecordView> recs = {RecordView{k3, "x", 4, 55, DataModel::SqlRow, kOpPut}};
  auto v2 = *encode_batch_frame_v2(recs);
  seg += v2.frame + "garbage!!";
  ASSERT_TRUE(platform::write_file_atomic(storage_segment_path(dir_.path(), 1), seg));
  auto replay = storage_partition_index_replay(dir_.path(), {1, 2});
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay->unknown_ops, 1u);
  ASSERT_EQ(replay->entries.size(), 2u);
  const auto& m3 = replay->entries.at("\x01"s + key_of(3));
  EXPECT_EQ(m3.location, (ValueLocation{1, batch_at, static_cast<std::uint32_t>(v2.frame.size()), 0,
                                        v2.members[0].offset, v2.members[0].length}));
  EXPECT_EQ(m3.expires_at_ms, 55u);
  auto prefix = storage_partition_index_replay_prefix(dir_.path(), {1}, "\x01"s + key_of(1));
  ASSERT_EQ(prefix->size(), 1u);
  EXPECT_EQ(*storage_read_value_at(dir_.path(), (*prefix)[0].second.location), "two");
}

TEST_F(PartitionIndexTest, CheckAndPagedReadsNameACorruptPartition) {
  std::uint64_t len = write_keys(40);
  auto m = *storage_partition_index_build(dir_.path(), {1}, 8, len);  // 8 partitions of 5
  auto path = storage_partition_file_path(dir_.path(), 3);
  std::string file = *platform::read_file(path);
  file[23] ^= 1;  // the directory CRC
  ASSERT_TRUE(platform::write_file_atomic(path, file));
  auto check = storage_partition_index_check(dir_.path(), {1}, len);
  EXPECT_EQ(check.partitions_ok, 7u);
  EXPECT_EQ(check.partitions_corrupt, 1u);
  EXPECT_EQ(check.total_entries, 35u);
  ASSERT_TRUE(platform::remove_file(storage_partition_file_path(dir_.path(), 5)));
  EXPECT_EQ(storage_partition_index_check(dir_.path(), {1}, len).partitions_missing, 1u);

  auto paged = PagedIndex::open(dir_.path(), m, 10);
  ASSERT_TRUE(paged);
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto bad = paged->get("\x01"s + key_of(16));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message(), "index partition 03 corrupt");
  }
  auto gone = paged->get("\x01"s + key_of(26));
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message(), "index partition 05 unreadable: No such file or directory");
  auto ok = paged->get("\x01"s + key_of(7));
  ASSERT_TRUE(ok && ok->has_value());
  EXPECT_EQ(*storage_read_value_at(dir_.path(), (*ok)->location), "v7");
}

}  // namespace
}  // namespace quorvyn::storage
