#include "storage/value_read.h"

#include <fmt/format.h>

#include "platform/fs.h"
#include "storage/segment.h"

namespace quorvyn::storage {

namespace value_read_detail {

std::string op_text(std::uint8_t kind) { return fmt::format("{:#04x}", kind); }

// Exactly `len` bytes at `offset`, or the reason they cannot be had.
std::expected<std::string, std::string> read_exact(const platform::File& file, std::uint64_t offset, std::size_t len) {
  auto bytes = file.read_some_at(offset, len);
  if (!bytes) return std::unexpected(bytes.error().message());
  if (bytes->size() != len) return std::unexpected(std::string("unexpected end of file"));
  return std::move(*bytes);
}

void count_read(std::uint64_t len, std::uint64_t framing) {
  auto& stats = storage_thread_read_stats();
  stats.reads += 1;
  stats.bytes_read += len;
  stats.payload_bytes_read += len > framing ? len - framing : 0;
}

std::expected<Bytes, std::string> value_of_v2_member(const platform::File& file, const ValueLocation& loc) {
  auto bytes = read_exact(file, loc.offset + loc.member_offset, loc.member_len);
  if (!bytes) return std::unexpected(fmt::format("the member bytes are unreadable ({})", bytes.error()));
  count_read(loc.member_len, 4);
  V2MemberRead m = read_v2_member(*bytes, loc.member);
  switch (m.kind) {
    case V2MemberRead::Kind::NotMember:
      return std::unexpected(std::string("the index addresses a V2 member, but those bytes do not begin one"));
    case V2MemberRead::Kind::IndexMismatch:
      return std::unexpected(fmt::format(
          "the index addresses member {} but those bytes declare member {};{:22}the index and the log disagree",
          loc.member, m.found_index, ""));
    case V2MemberRead::Kind::Truncated:
      return std::unexpected(std::string("the member is truncated"));
    case V2MemberRead::Kind::ChecksumMismatch:
      return std::unexpected(std::string("the member checksum does not match"));
    case V2MemberRead::Kind::Record:
      break;
  }
  if (m.record.kind != kOpPut) {
    return std::unexpected(fmt::format("batch member {} carries op {}, but the index locates a live OP_PUT", loc.member,
                                       op_text(m.record.kind)));
  }
  return std::move(m.record.value);
}

std::expected<Bytes, std::string> value_of_single(std::string_view frame) {
  FrameRead read = storage_decode_frame(frame, 0);
  switch (read.kind) {
    case FrameRead::Kind::Record:
      if (read.records[0].kind != kOpPut) {
        return std::unexpected(
            fmt::format("the frame carries op {}, but the index locates a live OP_PUT", op_text(read.records[0].kind)));
      }
      return std::move(read.records[0].value);
    case FrameRead::Kind::Batch:
      return std::unexpected(fmt::format("batch member index {} is out of range; the batch holds {} members",
                                         kSingleRecordMember, read.records.size()));
    case FrameRead::Kind::End:
      return std::unexpected(std::string("the frame region is empty"));
    case FrameRead::Kind::Truncated:
      return std::unexpected(std::string("the frame ends mid-record"));
    case FrameRead::Kind::Corrupt:
      break;
  }
  return std::unexpected(std::string("the frame failed its CRC32 check (bad magic or checksum)"));
}

std::expected<Bytes, std::string> value_of_v1_member(std::string_view frame, std::uint32_t member) {
  V1BatchMemberRead m = read_v1_batch_member(frame, member);
  switch (m.kind) {
    case V1BatchMemberRead::Kind::OutOfRange:
      return std::unexpected(
          fmt::format("batch member index {} is out of range; the batch holds {} members", member, m.count));
    case V1BatchMemberRead::Kind::NotBatch:
      return std::unexpected(std::string("the index addresses a batch member, but the frame is not a batch"));
    case V1BatchMemberRead::Kind::Truncated:
      return std::unexpected(std::string("the frame is truncated"));
    case V1BatchMemberRead::Kind::ChecksumMismatch:
      return std::unexpected(std::string("the frame checksum does not match"));
    case V1BatchMemberRead::Kind::Record:
      break;
  }
  if (m.record.kind != kOpPut) {
    return std::unexpected(fmt::format("batch member {} carries op {}, but the index locates a live OP_PUT", member,
                                       op_text(m.record.kind)));
  }
  return std::move(m.record.value);
}

}  // namespace value_read_detail

ValueLocation storage_location_of(std::uint64_t segment, std::uint64_t offset, const FrameRead& frame, std::size_t i) {
  ValueLocation loc{segment, offset, static_cast<std::uint32_t>(frame.frame_len), kSingleRecordMember, 0, 0};
  if (frame.kind == FrameRead::Kind::Batch) {
    loc.member = static_cast<std::uint32_t>(i);
    if (i < frame.addresses.size()) {
      loc.member_offset = frame.addresses[i].offset;
      loc.member_len = frame.addresses[i].length;
    }
  }
  return loc;
}

ValueReadStats& storage_thread_read_stats() {
  thread_local ValueReadStats stats;
  return stats;
}

base::EngineError storage_corrupt_value_error(const ValueLocation& loc, std::string_view detail) {
  return base::EngineError::storage(fmt::format(
      "quorvyn_storage: corrupt value at segment {} offset {} (frame_len {}, member {}): {}; refusing to report a "
      "corrupt record as a missing key",
      loc.segment, loc.offset, loc.frame_len, loc.member, detail));
}

base::Result<Bytes> storage_read_value_at(const std::filesystem::path& data_dir, const ValueLocation& loc) {
  auto file = platform::File::open(storage_segment_path(data_dir, loc.segment), platform::File::Mode::ReadOnly);
  if (!file) return base::fail(file.error());
  std::expected<Bytes, std::string> value;
  if (loc.member_offset != 0) {
    value = value_read_detail::value_of_v2_member(*file, loc);
  } else {
    auto frame = value_read_detail::read_exact(*file, loc.offset, loc.frame_len);
    if (!frame) {
      value = std::unexpected(fmt::format("the frame bytes are unreadable ({})", frame.error()));
    } else {
      value_read_detail::count_read(loc.frame_len, kFrameV1HeaderLen);
      value = loc.member == kSingleRecordMember ? value_read_detail::value_of_single(*frame)
                                                : value_read_detail::value_of_v1_member(*frame, loc.member);
    }
  }
  if (!value) return base::fail(storage_corrupt_value_error(loc, value.error()));
  return std::move(*value);
}

}  // namespace quorvyn::storage
