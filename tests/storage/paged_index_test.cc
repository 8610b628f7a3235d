#include "storage/paged_index.h"

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "storage/segment.h"
#include "test_util/temp_dir.h"

namespace quorvyn::storage {
namespace {

using namespace std::string_literals;

class PagedIndexTest : public ::testing::Test {
 protected:
  // Keys "\x01" "db\0t\0" + two bytes (a, b) for a in {0x41, 0x7F, 0xFF}, b in 0..99.
  void SetUp() override {
    ASSERT_TRUE(platform::create_directories(dir_.path() / "segments"));
    std::string seg;
    for (char a : {'\x41', '\x7F', '\xFF'}) {
      for (int b = 0; b < 100; ++b) {
        std::string k = "db\0t\0"s + a + static_cast<char>(b);
        seg += *encode_record_frame_v1(RecordView{k, "v", 1, kNoExpiry, DataModel::SqlRow, kOpPut});
        keys_.push_back("\x01"s + k);
      }
    }
    ASSERT_TRUE(platform::write_file_atomic(storage_segment_path(dir_.path(), 1), seg));
    manifest_ = *storage_partition_index_build(dir_.path(), {1}, 4, seg.size());  // 4 partitions of 75
  }
  std::shared_ptr<PagedIndex> open(std::size_t capacity) { return PagedIndex::open(dir_.path(), manifest_, capacity); }

  test_util::TempDir dir_;
  IndexManifest manifest_;
  std::vector<Bytes> keys_;
};

TEST_F(PagedIndexTest, PointLookups) {
  auto idx = open(100);
  for (std::size_t i : {0u, 63u, 64u, 74u, 75u, 150u, 299u}) {
    auto e = idx->get(keys_[i]);
    ASSERT_TRUE(e && e->has_value()) << i;
    EXPECT_EQ(*storage_read_value_at(dir_.path(), (*e)->location), "v");
  }
  EXPECT_FALSE(*idx->get("\x01"s));  // before the first minimum key: no file opened
  EXPECT_EQ(idx->page_reads(), 5u);  // partitions 0 (two pages), 1, 2, 3
  EXPECT_FALSE(*idx->get(keys_[10] + "x"));
}

TEST_F(PagedIndexTest, PrefixScansAndUpperBounds) {
  EXPECT_EQ(storage_prefix_upper_bound("\x7F"), "\x80");
  EXPECT_EQ(storage_prefix_upper_bound("\x41\xFF"), "\x42");
  EXPECT_FALSE(storage_prefix_upper_bound("\xFF\xFF"));
  EXPECT_FALSE(storage_prefix_upper_bound(""));

  auto idx = open(100);
  EXPECT_EQ(idx->scan_prefix("")->size(), 300u);
  std::string base =
      "\x01"
      "db\0t\0"s;
  auto sevens = idx->scan_prefix(base + "\x7F");
  ASSERT_TRUE(sevens);
  ASSERT_EQ(sevens->size(), 100u);
  EXPECT_EQ(sevens->front().first, keys_[100]);
  EXPECT_EQ(sevens->back().first, keys_[199]);
  EXPECT_EQ(idx->scan_prefix(base + "\xFF")->size(), 100u);
  auto one = idx->scan_prefix(keys_[130]);
  ASSERT_EQ(one->size(), 1u);
  EXPECT_TRUE(idx->scan_prefix(base + "\x42")->empty());
}

TEST_F(PagedIndexTest, PageCacheEvictsLeastRecentlyUsed) {
  // Keys 0 and 80 lie on different pages (partition 0 page 0, partition 1 page 0).
  auto one = open(1);
  for (std::size_t i : {0u, 80u, 0u}) ASSERT_TRUE(one->get(keys_[i]));
  EXPECT_EQ(one->page_reads(), 3u);
  auto two = open(2);
  for (std::size_t i : {0u, 80u, 0u}) ASSERT_TRUE(two->get(keys_[i]));
  EXPECT_EQ(two->page_reads(), 2u);
  EXPECT_TRUE(open(0));  // capacity 0 is taken as 1
}

TEST_F(PagedIndexTest, RefusesUndecodableMinimumKeys) {
  IndexManifest odd = manifest_;
  odd.partition_min_keys[1] = "abc";
  EXPECT_FALSE(PagedIndex::open(dir_.path(), odd, 4));
  IndexManifest not_hex = manifest_;
  not_hex.partition_min_keys[0] = "zz";
  EXPECT_FALSE(PagedIndex::open(dir_.path(), not_hex, 4));
  IndexManifest short_list = manifest_;
  short_list.partition_min_keys.pop_back();
  EXPECT_FALSE(PagedIndex::open(dir_.path(), short_list, 4));
}

}  // namespace
}  // namespace quorvyn::storage
