#include "storage/value_read.h"

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "storage/segment.h"
#include "test_util/temp_dir.h"

namespace quorvyn::storage {
namespace {

RecordView rec(std::string_view key, std::string_view value, std::uint8_t kind = kOpPut) {
  return RecordView{key, value, 1, kNoExpiry, DataModel::SqlRow, kind};
}

// One segment with: a put, a delete, a version-1 batch and a version-2 batch.
class ValueReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::create_directories(dir_.path() / "segments"));
    std::string seg;
    auto add = [&](const std::string& frame) {
      std::uint64_t at = seg.size();
      seg += frame;
      return at;
    };
    put_ = {1, add(*encode_record_frame_v1(rec("a", "alpha"))), 0, kSingleRecordMember, 0, 0};
    put_.frame_len = static_cast<std::uint32_t>(seg.size());
    std::uint64_t del_at = add(*encode_record_frame_v1(rec("b", "", kOpDelete)));
    del_ = {1, del_at, static_cast<std::uint32_t>(seg.size() - del_at), kSingleRecordMember, 0, 0};
    std::vector<RecordView> v1 = {rec("c", "charlie"), rec("d", "", kOpDelete)};
    std::uint64_t v1_at = add(*encode_batch_frame_v1(v1));
    v1_ = {1, v1_at, static_cast<std::uint32_t>(seg.size() - v1_at), 0, 0, 0};
    std::vector<RecordView> v2 = {rec("e", "echo"), rec("f", "", kOpDelete)};
    auto enc = *encode_batch_frame_v2(v2);
    std::uint64_t v2_at = add(enc.frame);
    v2_ = {1, v2_at, static_cast<std::uint32_t>(enc.frame.size()), 0, enc.members[0].offset, enc.members[0].length};
    v2_second_ = v2_;
    v2_second_.member = 1;
    v2_second_.member_offset = enc.members[1].offset;
    v2_second_.member_len = enc.members[1].length;
    bytes_ = seg;
    ASSERT_TRUE(platform::write_file_atomic(storage_segment_path(dir_.path(), 1), seg));
  }

  std::string detail_of(const ValueLocation& loc) {
    auto r = storage_read_value_at(dir_.path(), loc);
    if (r) return "value:" + *r;
    std::string prefix =
        fmt::format("quorvyn_storage: corrupt value at segment {} offset {} (frame_len {}, member {}): ", loc.segment,
                    loc.offset, loc.frame_len, loc.member);
    std::string suffix = "; refusing to report a corrupt record as a missing key";
    std::string m = r.error().message();
    EXPECT_TRUE(m.starts_with(prefix)) << m;
    EXPECT_TRUE(m.ends_with(suffix)) << m;
    return m.substr(prefix.size(), m.size() - prefix.size() - suffix.size());
  }

  test_util::TempDir dir_;
  std::string bytes_;
  ValueLocation put_, del_, v1_, v2_, v2_second_;
};

TEST_F(ValueReadTest, ReadsEveryKindOfLocation) {
  EXPECT_EQ(detail_of(put_), "value:alpha");
  EXPECT_EQ(detail_of(v1_), "value:charlie");
  EXPECT_EQ(detail_of(v2_), "value:echo");
  auto before = storage_thread_read_stats();
  ASSERT_TRUE(storage_read_value_at(dir_.path(), v2_));
  auto after = storage_thread_read_stats();
  EXPECT_EQ(after.reads, before.reads + 1);
  EXPECT_EQ(after.bytes_read - before.bytes_read, v2_.member_len);
  EXPECT_EQ(after.payload_bytes_read - before.payload_bytes_read, v2_.member_len - 4u);
}

TEST_F(ValueReadTest, DiagnosesEveryDefect) {
  auto with = [](ValueLocation l, auto f) {
    f(l);
    return l;
  };
  struct Case {
    ValueLocation loc;
    std::string detail;
  } cases[] = {
      {del_, "the frame carries op 0x02, but the index locates a live OP_PUT"},
      {with(v1_, [](auto& l) { l.member = 1; }), "batch member 1 carries op 0x02, but the index locates a live OP_PUT"},
      {v2_second_, "batch member 1 carries op 0x02, but the index locates a live OP_PUT"},
      {with(v1_, [](auto& l) { l.member = 5; }), "batch member index 5 is out of range; the batch holds 2 members"},
      {with(v1_, [](auto& l) { l.member = kSingleRecordMember; }),
       "batch member index 4294967295 is out of range; the batch holds 2 members"},
      {with(put_, [](auto& l) { l.member = 0; }), "the index addresses a batch member, but the frame is not a batch"},
      {with(put_, [](auto& l) { l.frame_len -= 1; }), "the frame ends mid-record"},
      {with(put_, [](auto& l) { l.frame_len = 0; }), "the frame region is empty"},
      {with(put_, [](auto& l) { l.offset += 1; }), "the frame failed its CRC32 check (bad magic or checksum)"},
      {with(v1_, [](auto& l) { l.frame_len -= 1; }), "the frame is truncated"},
      {with(v1_,
            [](auto& l) {
              l.offset = 0;
              l.frame_len = 20;
            }),
       "the index addresses a batch member, but the frame is not a batch"},
      {with(v2_, [](auto& l) { l.member_offset += 1; }),
       "the index addresses a V2 member, but those bytes do not begin one"},
      {with(v2_, [](auto& l) { l.member_len = 38; }),
       "the index addresses a V2 member, but those bytes do not begin one"},
      {with(v2_, [](auto& l) { l.member = 1; }),
       "the index addresses member 1 but those bytes declare member 0;                      the index and the log "
       "disagree"},
      {with(v2_, [](auto& l) { l.member_len -= 1; }), "the member is truncated"},
      {with(put_, [this](auto& l) { l.offset = bytes_.size(); }),
       "the frame bytes are unreadable (unexpected end of file)"},
      {with(v2_, [this](auto& l) { l.offset = bytes_.size(); }),
       "the member bytes are unreadable (unexpected end of file)"},
  };
  for (const auto& c : cases) EXPECT_EQ(detail_of(c.loc), c.detail);
}

TEST_F(ValueReadTest, ChecksumDamageIsNamedAndMissingSegmentIsIo) {
  std::string damaged = bytes_;
  damaged[v2_.offset + v2_.member_offset + 30] ^= 1;  // inside the member body
  damaged[v1_.offset + v1_.frame_len - 1] ^= 1;       // last byte of the v1 batch
  ASSERT_TRUE(platform::write_file_atomic(storage_segment_path(dir_.path(), 1), damaged));
  EXPECT_EQ(detail_of(v2_), "the member checksum does not match");
  EXPECT_EQ(detail_of(v1_), "the frame checksum does not match");

  ValueLocation other = put_;
  other.segment = 9;
  auto r = storage_read_value_at(dir_.path(), other);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), base::EngineError::Kind::Io);
}

}  // namespace
}  // namespace quorvyn::storage
