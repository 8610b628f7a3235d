#include "storage/append_log_recovery.h"

#include <chrono>
#include <cstdio>

#include <fmt/format.h>

#include "storage/frame.h"
#include "storage/segment.h"
#include "storage/value_read.h"

namespace quorvyn::storage {

namespace {

void recovery_apply(ResidentIndex& index, RecoveryReport& report, const FrameRecord& r, const IndexEntry& loc) {
  if (r.kind == kOpPut) {
    Bytes key = r.index_key();
    IndexEntry e = loc;
    e.value_len = static_cast<std::uint32_t>(r.value.size());
    e.version = r.version;
    e.expires_at_ms = r.expiry();
    index.insert_or_assign(std::move(key), e);
    ++report.frames_applied;
  } else if (r.kind == kOpDelete) {
    index.erase(r.index_key());
    ++report.tombstones;
  } else {
    ++report.unknown_ops;
  }
}

}  // namespace

void append_log_scan_segment(std::string_view bytes, std::uint64_t segment, std::uint64_t start, bool is_last,
                             ResidentIndex& index, RecoveryReport& report) {
  std::size_t offset = start;
  while (true) {
    FrameRead fr = storage_decode_frame(bytes, offset);
    switch (fr.kind) {
      case FrameRead::Kind::Record: {
        IndexEntry loc;
        loc.segment = segment;
        loc.offset = offset;
        loc.frame_len = static_cast<std::uint32_t>(fr.frame_len);
        recovery_apply(index, report, fr.records[0], loc);
        break;
      }
      case FrameRead::Kind::Batch: {
        for (std::size_t i = 0; i < fr.records.size(); ++i) {
          IndexEntry loc;
          loc.segment = segment;
          loc.offset = offset;
          loc.frame_len = static_cast<std::uint32_t>(fr.frame_len);
          loc.member = static_cast<std::uint32_t>(i);
          if (i < fr.addresses.size()) {
            loc.member_offset = fr.addresses[i].offset;
            loc.member_len = fr.addresses[i].length;
          }
          recovery_apply(index, report, fr.records[i], loc);
        }
        break;
      }
      case FrameRead::Kind::End:
        return;
      case FrameRead::Kind::Truncated:
        report.truncated_tail = true;
        if (is_last) report.torn_tail_valid_len = offset;
        return;
      case FrameRead::Kind::Corrupt: {
        std::string_view rest = bytes.substr(offset);
        if (rest.size() >= 5 && rest.substr(0, 4) == kFrameMagic && rest[4] != 1 && rest[4] != 2) {
          ++report.unknown_version_frames;
        } else {
          ++report.checksum_failures;
        }
        if (is_last) report.corrupt_tail_offset = offset;
        return;
      }
    }
    offset += fr.frame_len;
  }
}

core::Result<AppendLogRecovery> append_log_full_scan(const std::filesystem::path& dir,
                                                     const std::vector<std::uint64_t>& segments) {
  using Clock = std::chrono::steady_clock;
  auto started = Clock::now();
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
  std::optional<std::uint64_t> last_line;
  AppendLogRecovery out;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    auto t = static_cast<std::uint64_t>(elapsed());
    if ((!last_line && t >= 2) || (last_line && t >= *last_line + 5)) {
      std::fprintf(
          stderr, "%s",
          fmt::format("[storage] recovery in progress: segment {}/{}, {} keys, {} frames applied, {:.0f}s elapsed\n",
                      i + 1, segments.size(), out.index.size(), out.report.frames_applied, elapsed())
              .c_str());
      last_line = t;
    }
    auto bytes = storage_segment_read_all(dir, segments[i]);
    if (!bytes) return core::fail(bytes.error());
    if (!*bytes) {
      out.report.missing_segments.push_back(segments[i]);
      continue;
    }
    ++out.report.segments_scanned;
    append_log_scan_segment(**bytes, segments[i], 0, i + 1 == segments.size(), out.index, out.report);
  }
  if (last_line) {
    std::fprintf(stderr, "%s",
                 fmt::format("[storage] recovery complete: {} segments, {} keys, {} frames in {:.1f}s\n",
                             out.report.segments_scanned, out.index.size(), out.report.frames_applied, elapsed())
                     .c_str());
  }
  return out;
}

core::EngineError append_log_corrupt_value(const Locator& loc, std::string_view detail) {
  return storage_corrupt_value_error(
      ValueLocation{loc.segment, loc.offset, loc.frame_len, loc.member, loc.member_offset, loc.member_len}, detail);
}

core::Result<Bytes> append_log_read_stored_value(const platform::File& file, const Locator& loc) {
  if (loc.member_offset != 0) {
    auto bytes = file.read_at(loc.offset + loc.member_offset, loc.member_len);
    if (!bytes) {
      return core::fail(
          append_log_corrupt_value(loc, fmt::format("the member bytes are unreadable ({})", bytes.error().message())));
    }
    V2MemberRead m = read_v2_member(*bytes, loc.member);
    switch (m.kind) {
      case V2MemberRead::Kind::Record:
        if (m.record.kind == kOpPut) return std::move(m.record.value);
        return core::fail(append_log_corrupt_value(
            loc, fmt::format("batch member {} carries op {:#04x}, but the index locates a live OP_PUT", loc.member,
                             m.record.kind)));
      case V2MemberRead::Kind::NotMember:
        return core::fail(
            append_log_corrupt_value(loc, "the index addresses a V2 member, but those bytes do not begin one"));
      case V2MemberRead::Kind::IndexMismatch:
        return core::fail(append_log_corrupt_value(
            loc, fmt::format("the index addresses member {} but those bytes declare member {};{}the index and the log "
                             "disagree",
                             loc.member, m.found_index, std::string(22, ' '))));
      case V2MemberRead::Kind::Truncated:
        return core::fail(append_log_corrupt_value(loc, "the member is truncated"));
      case V2MemberRead::Kind::ChecksumMismatch:
        return core::fail(append_log_corrupt_value(loc, "the member checksum does not match"));
    }
  }
  auto bytes = file.read_at(loc.offset, loc.frame_len);
  if (!bytes) {
    return core::fail(
        append_log_corrupt_value(loc, fmt::format("the frame bytes are unreadable ({})", bytes.error().message())));
  }
  if (loc.member == IndexEntry::kSingleRecord) {
    FrameRead fr = storage_decode_frame(*bytes, 0);
    switch (fr.kind) {
      case FrameRead::Kind::Record:
        if (fr.records[0].kind == kOpPut) return std::move(fr.records[0].value);
        return core::fail(append_log_corrupt_value(
            loc, fmt::format("the frame carries op {:#04x}, but the index locates a live OP_PUT", fr.records[0].kind)));
      case FrameRead::Kind::Batch:
        return core::fail(append_log_corrupt_value(
            loc, fmt::format("batch member index {} is out of range; the batch holds {} members", loc.member,
                             fr.records.size())));
      case FrameRead::Kind::End:
        return core::fail(append_log_corrupt_value(loc, "the frame region is empty"));
      case FrameRead::Kind::Truncated:
        return core::fail(append_log_corrupt_value(loc, "the frame ends mid-record"));
      case FrameRead::Kind::Corrupt:
        return core::fail(append_log_corrupt_value(loc, "the frame failed its CRC32 check (bad magic or checksum)"));
    }
  }
  V1BatchMemberRead m = read_v1_batch_member(*bytes, loc.member);
  switch (m.kind) {
    case V1BatchMemberRead::Kind::Record:
      if (m.record.kind == kOpPut) return std::move(m.record.value);
      return core::fail(append_log_corrupt_value(
          loc, fmt::format("batch member {} carries op {:#04x}, but the index locates a live OP_PUT", loc.member,
                           m.record.kind)));
    case V1BatchMemberRead::Kind::OutOfRange:
      return core::fail(append_log_corrupt_value(
          loc, fmt::format("batch member index {} is out of range; the batch holds {} members", loc.member, m.count)));
    case V1BatchMemberRead::Kind::NotBatch:
      return core::fail(
          append_log_corrupt_value(loc, "the index addresses a batch member, but the frame is not a batch"));
    case V1BatchMemberRead::Kind::Truncated:
      return core::fail(append_log_corrupt_value(loc, "the frame is truncated"));
    case V1BatchMemberRead::Kind::ChecksumMismatch:
      return core::fail(append_log_corrupt_value(loc, "the frame checksum does not match"));
  }
  return core::fail(append_log_corrupt_value(loc, "the frame region is empty"));
}

}  // namespace quorvyn::storage
