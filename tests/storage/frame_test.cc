#include "storage/frame.h"

#include <gtest/gtest.h>

namespace quorvyn::storage {
namespace {

using namespace std::string_literals;
using Kind = FrameRead::Kind;

RecordView put_view(std::string_view key, std::string_view value, std::uint64_t version = 7) {
  return RecordView{key, value, version, kNoExpiry, DataModel::Document, kOpPut};
}

TEST(FrameTest, Crc32MatchesZlib) {
  EXPECT_EQ(crc32_ieee("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc32_ieee(""), 0u);
  std::string long_text(1000, 'x');
  for (std::size_t i = 0; i < long_text.size(); ++i) long_text[i] = static_cast<char>(i * 31);
  // Sliced and byte-wise paths agree across every split point.
  for (std::size_t cut : {0u, 1u, 7u, 8u, 9u, 500u, 999u}) {
    EXPECT_EQ(crc32_ieee_update(crc32_ieee(long_text.substr(0, cut)), long_text.substr(cut)), crc32_ieee(long_text));
  }
}

TEST(FrameTest, SingleRecordRoundTripAndLayout) {
  RecordView r{"db\0ns\0k"s, "value", 42, 1234, DataModel::CacheEntry, kOpPut};
  std::string key = "db\0ns\0k"s;
  r.key = key;
  auto frame = encode_record_frame_v1(r);
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->size(), 35 + key.size() + 5);
  EXPECT_EQ(frame->substr(0, 5), "GLVQ\x01");
  EXPECT_EQ(read_u32_le(frame->data() + 5), crc32_ieee(std::string_view(*frame).substr(9)));
  EXPECT_EQ(static_cast<std::uint8_t>((*frame)[10]), 3);  // CacheEntry + 1

  auto read = storage_decode_frame(*frame, 0);
  ASSERT_EQ(read.kind, Kind::Record);
  EXPECT_EQ(read.frame_len, frame->size());
  const FrameRecord& rec = read.records.at(0);
  EXPECT_EQ(rec.key, key);
  EXPECT_EQ(rec.value, "value");
  EXPECT_EQ(rec.version, 42u);
  EXPECT_EQ(rec.expiry(), 1234u);
  EXPECT_EQ(rec.model, DataModel::CacheEntry);
  EXPECT_EQ(rec.index_key(), "\x03" + key);
  EXPECT_EQ(storage_decode_frame(*frame, frame->size()).kind, Kind::End);
}

TEST(FrameTest, DeleteRecordDecodesWithoutExpiry) {
  auto frame = encode_record_frame_v1(RecordView{"k", "", 0, kNoExpiry, DataModel::SqlRow, kOpDelete});
  ASSERT_TRUE(frame);
  auto read = storage_decode_frame(*frame, 0);
  ASSERT_EQ(read.kind, Kind::Record);
  EXPECT_EQ(read.records[0].kind, kOpDelete);
  EXPECT_EQ(read.records[0].version, 0u);
  EXPECT_EQ(read.records[0].expires_at_ms, kNoExpiry);
  EXPECT_FALSE(read.records[0].expiry());
}

TEST(FrameTest, ShortRegionsAreTruncatedOrCorruptInCheckOrder) {
  auto frame = *encode_record_frame_v1(put_view("key", "0123456789"));
  // 1..8 bytes: truncated whatever they hold; 9..34: truncated; 35..full-1: truncated (valid model).
  for (std::size_t len = 1; len < frame.size(); ++len) {
    EXPECT_EQ(storage_decode_frame(frame.substr(0, len), 0).kind, Kind::Truncated) << len;
  }
  EXPECT_EQ(storage_decode_frame("\xFF\xFF\xFF"s, 0).kind, Kind::Truncated);
  // Model byte is checked before the length once 35 bytes are there.
  std::string bad_model = frame;
  bad_model[10] = 11;
  EXPECT_EQ(storage_decode_frame(bad_model.substr(0, 35), 0).kind, Kind::Corrupt);
  EXPECT_EQ(storage_decode_frame(bad_model.substr(0, 34), 0).kind, Kind::Truncated);

  struct Case {
    std::size_t at;
    char value;
  } corruptions[] = {{0, 'X'}, {4, 2}, {5, 0x55}, {11, 0x01}, {static_cast<std::size_t>(frame.size() - 1), 'Z'}};
  for (auto c : corruptions) {
    std::string damaged = frame;
    damaged[c.at] = static_cast<char>(damaged[c.at] ^ c.value);
    EXPECT_EQ(storage_decode_frame(damaged, 0).kind, Kind::Corrupt) << c.at;
  }
  // A length field that claims more than is there reads as truncated.
  std::string long_len = frame;
  long_len[9 + 14] = 100;
  EXPECT_EQ(storage_decode_frame(long_len, 0).kind, Kind::Truncated);
}

TEST(FrameTest, FramesFollowEachOther) {
  auto a = *encode_record_frame_v1(put_view("a", "1"));
  auto b = *encode_record_frame_v1(put_view("b", "2"));
  std::string region = a + b;
  auto first = storage_decode_frame(region, 0);
  ASSERT_EQ(first.kind, Kind::Record);
  auto second = storage_decode_frame(region, first.frame_len);
  ASSERT_EQ(second.kind, Kind::Record);
  EXPECT_EQ(second.records[0].key, "b");
  EXPECT_EQ(storage_decode_frame(region, first.frame_len + second.frame_len).kind, Kind::End);
}

TEST(FrameTest, BatchV1RoundTripAndEmpty) {
  std::vector<RecordView> recs = {put_view("k1", "v1", 1), put_view("k2", "value2", 2),
                                  RecordView{"k3", "", 0, kNoExpiry, DataModel::Document, kOpDelete}};
  auto frame = encode_batch_frame_v1(recs);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->size(), 14 + (26 + 4) + (26 + 8) + (26 + 2));
  auto read = storage_decode_frame(*frame, 0);
  ASSERT_EQ(read.kind, Kind::Batch);
  EXPECT_EQ(read.frame_len, frame->size());
  ASSERT_EQ(read.records.size(), 3u);
  EXPECT_TRUE(read.addresses.empty());
  EXPECT_EQ(read.records[1].value, "value2");
  EXPECT_EQ(read.records[2].kind, kOpDelete);

  auto empty = encode_batch_frame_v1({});
  ASSERT_EQ(empty->size(), 14u);
  auto er = storage_decode_frame(*empty, 0);
  EXPECT_EQ(er.kind, Kind::Batch);
  EXPECT_TRUE(er.records.empty());

  for (std::size_t len = 1; len < frame->size(); ++len) {
    EXPECT_EQ(storage_decode_frame(frame->substr(0, len), 0).kind, Kind::Truncated) << len;
  }
  std::string damaged = *frame;
  damaged[40] ^= 0x10;
  EXPECT_EQ(storage_decode_frame(damaged, 0).kind, Kind::Corrupt);
}

TEST(FrameTest, BatchV2RoundTripWithMemberAddresses) {
  std::vector<RecordView> recs = {put_view("alpha", "one", 1), put_view("beta", "two!", 2)};
  auto enc = encode_batch_frame_v2(recs);
  ASSERT_TRUE(enc);
  EXPECT_EQ(enc->count, 2u);
  ASSERT_EQ(enc->members.size(), 2u);
  EXPECT_EQ(enc->members[0], (MemberAddress{18, 13 + 26 + 5 + 3, 0}));
  EXPECT_EQ(enc->members[1].offset, 18 + enc->members[0].length);
  auto read = storage_decode_frame(enc->frame, 0);
  ASSERT_EQ(read.kind, Kind::Batch);
  EXPECT_EQ(read.frame_len, enc->frame.size());
  EXPECT_EQ(read.addresses, enc->members);
  EXPECT_EQ(read.records[1].key, "beta");
  // One member can be read alone from its address.
  auto m = read_v2_member(std::string_view(enc->frame).substr(enc->members[1].offset, enc->members[1].length), 1);
  ASSERT_EQ(m.kind, V2MemberRead::Kind::Record);
  EXPECT_EQ(m.record.value, "two!");
  EXPECT_EQ(read_v2_member(std::string_view(enc->frame).substr(enc->members[1].offset), 0).kind,
            V2MemberRead::Kind::IndexMismatch);

  auto empty = encode_batch_frame_v2({});
  ASSERT_EQ(empty->frame.size(), 30u);
  EXPECT_EQ(storage_decode_frame(empty->frame, 0).kind, Kind::Batch);
}

TEST(FrameTest, BatchV2DefectsAreCorruptOrTruncated) {
  std::vector<RecordView> recs = {put_view("a", "1"), put_view("b", "2")};
  auto frame = encode_batch_frame_v2(recs)->frame;
  // Header CRC damage is corrupt even when the region is short.
  std::string bad_header = frame;
  bad_header[6] ^= 1;
  EXPECT_EQ(storage_decode_frame(bad_header.substr(0, 20), 0).kind, Kind::Corrupt);
  EXPECT_EQ(storage_decode_frame(frame.substr(0, 20), 0).kind, Kind::Truncated);
  EXPECT_EQ(storage_decode_frame(frame.substr(0, 12), 0).kind, Kind::Truncated);

  // Member index out of order (re-sealing every checksum so only the index is wrong).
  std::string swapped = frame;
  swapped[13 + 5 + 1] = 1;
  std::size_t m0_len = 13 + 26 + 2;
  std::uint32_t crc = crc32_ieee(std::string_view(swapped).substr(18, m0_len - 4));
  for (int i = 0; i < 4; ++i) swapped[18 + m0_len - 4 + i] = static_cast<char>(crc >> (8 * i));
  std::size_t trailer = frame.size() - 12;
  crc = crc32_ieee(std::string_view(swapped).substr(13, trailer - 13));
  for (int i = 0; i < 4; ++i) swapped[trailer + 8 + i] = static_cast<char>(crc >> (8 * i));
  EXPECT_EQ(storage_decode_frame(swapped, 0).kind, Kind::Corrupt);

  std::string bad_trailer = frame;
  bad_trailer[trailer] = 'X';
  EXPECT_EQ(storage_decode_frame(bad_trailer, 0).kind, Kind::Corrupt);
  std::string bad_payload = frame;
  bad_payload[40] ^= 4;
  EXPECT_EQ(storage_decode_frame(bad_payload, 0).kind, Kind::Corrupt);
}

TEST(FrameTest, V1BatchMemberReads) {
  std::vector<RecordView> recs = {put_view("k1", "v1"), put_view("k2", "v2")};
  auto frame = *encode_batch_frame_v1(recs);
  auto ok = read_v1_batch_member(frame, 1);
  ASSERT_EQ(ok.kind, V1BatchMemberRead::Kind::Record);
  EXPECT_EQ(ok.record.value, "v2");
  auto out = read_v1_batch_member(frame, 2);
  EXPECT_EQ(out.kind, V1BatchMemberRead::Kind::OutOfRange);
  EXPECT_EQ(out.count, 2u);
  std::string damaged = frame;
  damaged.back() ^= 1;
  EXPECT_EQ(read_v1_batch_member(damaged, 2).kind, V1BatchMemberRead::Kind::ChecksumMismatch);
  auto single = *encode_record_frame_v1(put_view("k", "v"));
  EXPECT_EQ(read_v1_batch_member(single, 0).kind, V1BatchMemberRead::Kind::NotBatch);
  EXPECT_EQ(read_v1_batch_member(frame.substr(0, 20), 0).kind, V1BatchMemberRead::Kind::Truncated);
}

TEST(FrameTest, OversizedRecordsAreRefused) {
  auto st = storage_check_record_fits(10, 0xFFFFFFFFull);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().message(), "value too large: 4294967295 bytes; a stored value must be smaller than 4 GiB");
  EXPECT_FALSE(storage_check_record_fits(0x100000000ull, 1));
  EXPECT_FALSE(storage_check_record_fits(0x7FFFFFFF, 0x7FFFFFFF));  // together past the 32-bit frame length
  EXPECT_TRUE(storage_check_record_fits(100, 1000));
}

}  // namespace
}  // namespace quorvyn::storage
