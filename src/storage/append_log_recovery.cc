#include "storage/append_log_recovery.h"

#include <fmt/format.h>

#include "storage/frame.h"
#include "storage/recovery.h"
#include "storage/segment.h"
#include "storage/value_read.h"

namespace quorvyn::storage {

RecoveryReport append_log_report_from(const RecoveryStats& stats) { return RecoveryReport{stats}; }

base::Result<AppendLogRecovery> append_log_full_scan(const std::filesystem::path& dir,
                                                     const std::vector<std::uint64_t>& segments) {
  auto scan = storage_recovery_full_scan(dir, segments);
  if (!scan) return base::fail(scan.error());
  return AppendLogRecovery{std::move(scan->index), append_log_report_from(scan->stats)};
}

base::EngineError append_log_corrupt_value(const Locator& loc, std::string_view detail) {
  return storage_corrupt_value_error(
      ValueLocation{loc.segment, loc.offset, loc.frame_len, loc.member, loc.member_offset, loc.member_len}, detail);
}

base::Result<Bytes> append_log_read_stored_value(const platform::File& file, const Locator& loc) {
  if (loc.member_offset != 0) {
    auto bytes = file.read_at(loc.offset + loc.member_offset, loc.member_len);
    if (!bytes) {
      return base::fail(
          append_log_corrupt_value(loc, fmt::format("the member bytes are unreadable ({})", bytes.error().message())));
    }
    V2MemberRead m = read_v2_member(*bytes, loc.member);
    switch (m.kind) {
      case V2MemberRead::Kind::Record:
        if (m.record.kind == kOpPut) return std::move(m.record.value);
        return base::fail(append_log_corrupt_value(
            loc, fmt::format("batch member {} carries op {:#04x}, but the index locates a live OP_PUT", loc.member,
                             m.record.kind)));
      case V2MemberRead::Kind::NotMember:
        return base::fail(
            append_log_corrupt_value(loc, "the index addresses a V2 member, but those bytes do not begin one"));
      case V2MemberRead::Kind::IndexMismatch:
        return base::fail(append_log_corrupt_value(
            loc, fmt::format("the index addresses member {} but those bytes declare member {};{}the index and the log "
                             "disagree",
                             loc.member, m.found_index, std::string(22, ' '))));
      case V2MemberRead::Kind::Truncated:
        return base::fail(append_log_corrupt_value(loc, "the member is truncated"));
      case V2MemberRead::Kind::ChecksumMismatch:
        return base::fail(append_log_corrupt_value(loc, "the member checksum does not match"));
    }
  }
  auto bytes = file.read_at(loc.offset, loc.frame_len);
  if (!bytes) {
    return base::fail(
        append_log_corrupt_value(loc, fmt::format("the frame bytes are unreadable ({})", bytes.error().message())));
  }
  if (loc.member == IndexEntry::kSingleRecord) {
    FrameRead fr = storage_decode_frame(*bytes, 0);
    switch (fr.kind) {
      case FrameRead::Kind::Record:
        if (fr.records[0].kind == kOpPut) return std::move(fr.records[0].value);
        return base::fail(append_log_corrupt_value(
            loc, fmt::format("the frame carries op {:#04x}, but the index locates a live OP_PUT", fr.records[0].kind)));
      case FrameRead::Kind::Batch:
        return base::fail(append_log_corrupt_value(
            loc, fmt::format("batch member index {} is out of range; the batch holds {} members", loc.member,
                             fr.records.size())));
      case FrameRead::Kind::End:
        return base::fail(append_log_corrupt_value(loc, "the frame region is empty"));
      case FrameRead::Kind::Truncated:
        return base::fail(append_log_corrupt_value(loc, "the frame ends mid-record"));
      case FrameRead::Kind::Corrupt:
        return base::fail(append_log_corrupt_value(loc, "the frame failed its CRC32 check (bad magic or checksum)"));
    }
  }
  V1BatchMemberRead m = read_v1_batch_member(*bytes, loc.member);
  switch (m.kind) {
    case V1BatchMemberRead::Kind::Record:
      if (m.record.kind == kOpPut) return std::move(m.record.value);
      return base::fail(append_log_corrupt_value(
          loc, fmt::format("batch member {} carries op {:#04x}, but the index locates a live OP_PUT", loc.member,
                           m.record.kind)));
    case V1BatchMemberRead::Kind::OutOfRange:
      return base::fail(append_log_corrupt_value(
          loc, fmt::format("batch member index {} is out of range; the batch holds {} members", loc.member, m.count)));
    case V1BatchMemberRead::Kind::NotBatch:
      return base::fail(
          append_log_corrupt_value(loc, "the index addresses a batch member, but the frame is not a batch"));
    case V1BatchMemberRead::Kind::Truncated:
      return base::fail(append_log_corrupt_value(loc, "the frame is truncated"));
    case V1BatchMemberRead::Kind::ChecksumMismatch:
      return base::fail(append_log_corrupt_value(loc, "the frame checksum does not match"));
  }
  return base::fail(append_log_corrupt_value(loc, "the frame region is empty"));
}

}  // namespace quorvyn::storage
