#include "storage/recovery.h"

#include <chrono>
#include <cstdio>

#include <fmt/format.h>

#include "platform/fs.h"
#include "storage/segment.h"
#include "storage/value_read.h"

namespace quorvyn::storage {

namespace recovery_detail {

ResidentEntry entry_for(const FrameRecord& record, const ResidentEntry& location) {
  ResidentEntry e = location;
  e.value_len = static_cast<std::uint32_t>(record.value.size());
  e.version = record.version;
  e.expires_at_ms = record.expiry();
  return e;
}

ResidentEntry location_of(std::uint64_t segment, std::uint64_t offset, const FrameRead& frame, std::size_t i) {
  ValueLocation loc = storage_location_of(segment, offset, frame, i);
  ResidentEntry e;
  e.segment = loc.segment;
  e.offset = loc.offset;
  e.frame_len = loc.frame_len;
  e.member = loc.member;
  e.member_offset = loc.member_offset;
  e.member_len = loc.member_len;
  return e;
}

RecoveryProgress with_defaults(const RecoveryProgress& p) {
  RecoveryProgress out = p;
  if (!out.seconds_since_start) {
    auto start = std::chrono::steady_clock::now();
    out.seconds_since_start = [start] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
  }
  if (!out.print) {
    out.print = [](const std::string& line) {
      std::fputs(line.c_str(), stderr);
      std::fflush(stderr);
    };
  }
  return out;
}

std::string join_ids(const std::vector<std::uint64_t>& ids) { return fmt::format("{}", fmt::join(ids, ", ")); }

// Counts the frame at `offset` that could not be read: a torn tail of the last
// segment (cut on open), or damage (refused on open).
void count_unusable(RecoveryStats& stats, std::string_view bytes, std::size_t offset, FrameRead::Kind kind,
                    bool is_last) {
  const bool cut_short = kind == FrameRead::Kind::Truncated;
  if (cut_short) stats.truncated_tail = true;
  if (is_last && storage_recovery_tail_is_torn(bytes, offset, cut_short)) {
    stats.torn_tail_offset = offset;
    return;
  }
  if (cut_short && !is_last) {
    stats.sealed_truncations += 1;
    return;
  }
  std::string_view rest = bytes.substr(offset);
  if (!cut_short && rest.size() >= 5 && rest.starts_with(kFrameMagic) && rest[4] != 1 && rest[4] != 2) {
    stats.unknown_version_frames += 1;
  } else {
    stats.checksum_failures += 1;
  }
  if (is_last) stats.corrupt_tail_offset = offset;
}

}  // namespace recovery_detail

void storage_recovery_apply_full(RecoveryScan& scan, const FrameRecord& record, const ResidentEntry& location) {
  switch (record.kind) {
    case kOpPut:
      scan.index.insert_or_assign(record.index_key(), recovery_detail::entry_for(record, location));
      scan.stats.frames_applied += 1;
      break;
    case kOpDelete:
      scan.index.erase(record.index_key());
      scan.stats.tombstones += 1;
      break;
    default:
      scan.stats.unknown_ops += 1;
  }
}

void storage_recovery_apply_tail(RecoveryScan& scan, const FrameRecord& record, const ResidentEntry& location) {
  switch (record.kind) {
    case kOpPut: {
      Bytes key = record.index_key();
      scan.deleted_keys.erase(key);
      scan.index.insert_or_assign(std::move(key), recovery_detail::entry_for(record, location));
      scan.stats.frames_applied += 1;
      break;
    }
    case kOpDelete: {
      Bytes key = record.index_key();
      scan.index.erase(key);
      scan.deleted_keys.insert(std::move(key));
      scan.stats.tombstones += 1;
      break;
    }
    default:
      scan.stats.unknown_ops += 1;
  }
}

void storage_recovery_read_segment(RecoveryScan& scan, std::string_view bytes, std::uint64_t segment,
                                   std::uint64_t start, bool is_last, bool tail_rules) {
  std::size_t offset = static_cast<std::size_t>(start);
  for (;;) {
    FrameRead frame = storage_decode_frame(bytes, offset);
    switch (frame.kind) {
      case FrameRead::Kind::Record:
      case FrameRead::Kind::Batch:
        for (std::size_t i = 0; i < frame.records.size(); ++i) {
          ResidentEntry loc = recovery_detail::location_of(segment, offset, frame, i);
          if (tail_rules) {
            storage_recovery_apply_tail(scan, frame.records[i], loc);
          } else {
            storage_recovery_apply_full(scan, frame.records[i], loc);
          }
        }
        offset += static_cast<std::size_t>(frame.frame_len);
        continue;
      case FrameRead::Kind::End:
        return;
      case FrameRead::Kind::Truncated:
      case FrameRead::Kind::Corrupt:
        recovery_detail::count_unusable(scan.stats, bytes, offset, frame.kind, is_last);
        return;
    }
  }
}

bool storage_recovery_tail_is_torn(std::string_view bytes, std::size_t offset, bool cut_short) {
  // A valid frame further on means the bytes here were damaged after they were
  // written: cutting would destroy every acknowledged frame behind them.
  for (std::size_t p = bytes.find(kFrameMagic, offset + 1); p != std::string_view::npos;
       p = bytes.find(kFrameMagic, p + 1)) {
    FrameRead later = storage_decode_frame(bytes, p);
    if (later.kind == FrameRead::Kind::Record || later.kind == FrameRead::Kind::Batch) return false;
  }
  // An append cut short, or an extension whose data never reached the disk.
  if (cut_short) return true;
  return bytes.find_first_not_of('\0', offset) == std::string_view::npos;
}

base::Result<RecoveryScan> storage_recovery_full_scan(const std::filesystem::path& data_dir,
                                                      const std::vector<std::uint64_t>& segments,
                                                      const RecoveryProgress& progress_in) {
  RecoveryProgress progress = recovery_detail::with_defaults(progress_in);
  const double start = progress.seconds_since_start();
  std::optional<double> last_line;
  RecoveryScan scan;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const double elapsed = progress.seconds_since_start() - start;
    const auto whole = static_cast<std::uint64_t>(elapsed);
    if (last_line ? whole >= static_cast<std::uint64_t>(*last_line) + 5 : whole >= 2) {
      progress.print(
          fmt::format("[storage] recovery in progress: segment {}/{}, {} keys, {} frames applied, {:.0f}s elapsed\n",
                      i + 1, segments.size(), scan.index.size(), scan.stats.frames_applied, elapsed));
      last_line = static_cast<double>(whole);
    }
    auto bytes = storage_segment_read_all(data_dir, segments[i]);
    if (!bytes) return base::fail(bytes.error());
    if (!bytes->has_value()) {
      scan.stats.missing_segments.push_back(segments[i]);
      continue;
    }
    scan.stats.segments_scanned += 1;
    storage_recovery_read_segment(scan, **bytes, segments[i], 0, i + 1 == segments.size(), false);
  }
  if (last_line) {
    progress.print(fmt::format("[storage] recovery complete: {} segments, {} keys, {} frames in {:.1f}s\n",
                               scan.stats.segments_scanned, scan.index.size(), scan.stats.frames_applied,
                               progress.seconds_since_start() - start));
  }
  return scan;
}

base::Result<std::optional<RecoveryScan>> storage_recovery_tail_scan(const std::filesystem::path& data_dir,
                                                                     const std::vector<std::uint64_t>& segments,
                                                                     const std::vector<std::uint64_t>& base_segments,
                                                                     std::uint64_t base_len) {
  const std::size_t n = base_segments.size();
  if (n == 0 || segments.size() < n || !std::equal(base_segments.begin(), base_segments.end(), segments.begin())) {
    return std::optional<RecoveryScan>();
  }
  RecoveryScan scan;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::uint64_t id = segments[i];
    if (i + 1 < n) {
      // Covered by the base; its entries still point into this file, so a file
      // that has gone is reported rather than skipped in silence.
      if (!platform::file_exists(storage_segment_path(data_dir, id))) scan.stats.missing_segments.push_back(id);
      continue;
    }
    auto bytes = storage_segment_read_all(data_dir, id);
    if (!bytes) return base::fail(bytes.error());
    if (!bytes->has_value()) {
      scan.stats.missing_segments.push_back(id);
      continue;
    }
    const std::uint64_t from = i + 1 == n ? base_len : 0;
    if ((*bytes)->size() < from) return std::optional<RecoveryScan>();
    scan.stats.segments_scanned += 1;
    storage_recovery_read_segment(scan, **bytes, id, from, i + 1 == segments.size(), true);
  }
  return std::optional<RecoveryScan>(std::move(scan));
}

std::string storage_recovery_damage_summary(const RecoveryStats& s) {
  std::vector<std::string> parts;
  if (s.checksum_failures > 0) parts.push_back(fmt::format("{} frame(s) failed their checksum", s.checksum_failures));
  if (s.unknown_version_frames > 0) {
    parts.push_back(
        fmt::format("{} frame(s) carry a format version this build does not read", s.unknown_version_frames));
  }
  if (s.sealed_truncations > 0) {
    parts.push_back(fmt::format("{} sealed segment(s) end in a frame cut short", s.sealed_truncations));
  }
  if (!s.missing_segments.empty()) {
    parts.push_back(fmt::format("{} segment file(s) listed in the manifest are missing ({})", s.missing_segments.size(),
                                recovery_detail::join_ids(s.missing_segments)));
  }
  return fmt::format("{}", fmt::join(parts, "; "));
}

base::Status storage_recovery_check(const RecoveryStats& stats, bool allow_checksum_failures) {
  std::string summary = storage_recovery_damage_summary(stats);
  if (summary.empty() || allow_checksum_failures) return {};
  return base::fail(base::EngineError::storage(fmt::format(
      "storage recovery found damage: {}; the records in them cannot be read, so the data dir is not opened. Run "
      "`quorvyn storage check` to inspect it, restore the files from a backup, or set allow_checksum_failures = true "
      "in [storage] to open it without them",
      summary)));
}

}  // namespace quorvyn::storage
