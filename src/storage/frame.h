// The frame codec of segment files: CRC-32, record bodies, version-1 frames
// (one record, or a batch under one checksum) and version-2 batch frames (every
// member under its own checksum, so a point read can verify one member alone).
//
// All integers are little-endian.
// Record body (26 + key_len + value_len bytes):
//   kind u8 | model byte u8 | version u64 | key_len u32 | value_len u32 | expires_at_ms u64 | key | value
// Version-1 frame: "GLVQ" | 1 | crc32(body) u32 | body
//   body = a record body, or 3 | count u32 | count record bodies
// Version-2 frame: "GLVQ" | 2 | payload_len u32 | crc32(bytes 0..9) u32 | payload
//   payload = 3 | count u32 | members | "TMVQ" | count u32 | crc32(payload before trailer) u32
//   member  = 0xB7 | index u32 | body_len u32 | record body | crc32(member so far) u32
//
// The reader never fails: every defect is `Truncated` or `Corrupt`; the caller
// decides what that means. Encoders refuse records that the 32-bit length
// fields (or a 32-bit frame length in the index) cannot represent.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "storage/key.h"

namespace quorvyn::storage {

inline constexpr std::uint8_t kOpPut = 1;
inline constexpr std::uint8_t kOpDelete = 2;
inline constexpr std::uint8_t kOpBatch = 3;
// How an absent expiry is stored.
inline constexpr std::uint64_t kNoExpiry = 0x8000000000000000ull;
inline constexpr std::uint32_t kSingleRecordMember = 0xFFFFFFFFu;
inline constexpr std::uint8_t kMemberMarker = 0xB7;
inline constexpr std::string_view kFrameMagic = "GLVQ";
inline constexpr std::string_view kTrailerMagic = "TMVQ";
inline constexpr std::size_t kRecordHeaderLen = 26;
inline constexpr std::size_t kFrameV1HeaderLen = 9;
inline constexpr std::size_t kFrameV2HeaderLen = 13;
inline constexpr std::size_t kMemberOverhead = 13;  // marker, index, body_len, crc
inline constexpr std::size_t kTrailerLen = 12;

// CRC-32/ISO-HDLC (zlib, PNG): crc32_ieee("123456789") == 0xCBF43926.
std::uint32_t crc32_ieee(std::string_view data) noexcept;
// Continues a CRC: crc32_ieee_update(crc32_ieee(a), b) == crc32_ieee(a + b).
std::uint32_t crc32_ieee_update(std::uint32_t crc, std::string_view data) noexcept;

std::uint32_t read_u32_le(const char* p) noexcept;
std::uint64_t read_u64_le(const char* p) noexcept;
void append_u32_le(Bytes& out, std::uint32_t v);
void append_u64_le(Bytes& out, std::uint64_t v);

// Stored expiry <-> optional expiry.
inline std::uint64_t expiry_to_stored(const std::optional<std::uint64_t>& e) noexcept { return e ? *e : kNoExpiry; }
inline std::optional<std::uint64_t> expiry_from_stored(std::uint64_t v) noexcept {
  return v == kNoExpiry ? std::nullopt : std::optional<std::uint64_t>(v);
}

// A decoded record. `kind` is passed through unchecked (1 put, 2 delete).
struct FrameRecord {
  Bytes key;  // the frame key (database 0x00 namespace 0x00 key), no model byte
  Bytes value;
  std::uint64_t version = 0;
  std::uint64_t expires_at_ms = kNoExpiry;  // as stored
  DataModel model = DataModel::SqlRow;
  std::uint8_t kind = kOpPut;

  std::optional<std::uint64_t> expiry() const noexcept { return expiry_from_stored(expires_at_ms); }
  // Model byte followed by the frame key: the key every index is ordered by.
  Bytes index_key() const;
  bool operator==(const FrameRecord&) const = default;
};

// Where a version-2 member lies inside its frame.
struct MemberAddress {
  std::uint32_t offset = 0;  // of the marker byte, from the frame start
  std::uint32_t length = 0;  // 13 + body_len
  std::uint32_t index = 0;
  bool operator==(const MemberAddress&) const = default;
};

// A record to encode; the views must outlive the call.
struct RecordView {
  std::string_view key;  // frame key
  std::string_view value;
  std::uint64_t version = 0;
  std::uint64_t expires_at_ms = kNoExpiry;  // as stored
  DataModel model = DataModel::SqlRow;
  std::uint8_t kind = kOpPut;
};

// The outcome of reading at one offset.
struct FrameRead {
  enum class Kind : std::uint8_t { Record, Batch, End, Truncated, Corrupt };
  Kind kind = Kind::End;
  std::vector<FrameRecord> records;      // Record: exactly one; Batch: in order
  std::vector<MemberAddress> addresses;  // version-2 Batch only: one per record
  std::uint64_t frame_len = 0;           // Record and Batch
};

struct EncodedBatchV2 {
  Bytes frame;
  std::vector<MemberAddress> members;
  std::uint32_t count = 0;
};

// Refuses a record the format cannot hold: a frame of 4 GiB or more (the frame
// length is a 32-bit field of the index). EngineError::Storage.
base::Status storage_check_record_fits(std::size_t frame_key_len, std::size_t value_len);

// Appends one record body. The caller has checked the lengths.
void write_record_body(Bytes& out, const RecordView& r);
// "GLVQ", 1, crc32(body), body.
Bytes encode_frame_v1(std::string_view body);
base::Result<Bytes> encode_record_frame_v1(const RecordView& r);
base::Result<Bytes> encode_batch_frame_v1(std::span<const RecordView> records);
base::Result<EncodedBatchV2> encode_batch_frame_v2(std::span<const RecordView> records);

// Reads the frame at `offset` (offset <= region.size()); advance by frame_len.
FrameRead storage_decode_frame(std::string_view region, std::size_t offset);

// Decodes a record body of exactly body.size() bytes; nothing when the lengths
// disagree or the model byte is outside 1..=10.
std::optional<FrameRecord> decode_record_body(std::string_view body);

// Reads one version-2 member (marker through checksum) expected at `index`.
struct V2MemberRead {
  enum class Kind : std::uint8_t { Record, NotMember, IndexMismatch, Truncated, ChecksumMismatch };
  Kind kind = Kind::NotMember;
  FrameRecord record;
  std::uint32_t found_index = 0;  // IndexMismatch
};
V2MemberRead read_v2_member(std::string_view member, std::uint32_t index);

// Reads record `member` of a version-1 batch frame (the frame's bytes).
struct V1BatchMemberRead {
  enum class Kind : std::uint8_t { Record, OutOfRange, NotBatch, Truncated, ChecksumMismatch };
  Kind kind = Kind::Truncated;
  FrameRecord record;
  std::uint32_t count = 0;  // OutOfRange
};
V1BatchMemberRead read_v1_batch_member(std::string_view frame, std::uint32_t member);

}  // namespace quorvyn::storage
