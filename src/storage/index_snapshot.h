// index.snapshot: the resident index written at close with the exact log
// position it reflects, so the next open replays only what came after it.
//
// File: "QVIDX1\n" | crc32(body) u32 | body length u64 | body      (little-endian)
// Body: version 6 u32 | unknown_ops u64 | checksum_failures u64 |
//       unknown_version_frames u64 | segment count u32 | ids u64... |
//       active_segment u64 | active_len u64 | entry count u64 | entries in key order
// Entry: key_len u32 | key | has_expiry u8 | expires_at_ms u64 | version u64 |
//        segment u64 | offset u64 | frame_len u32 | value_len u32 | member u32 |
//        member_offset u32 | member_len u32
// Written through "index.snapshot.tmp", flushed, then renamed over the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "storage/recovery.h"

namespace quorvyn::storage {

inline constexpr std::string_view kIndexSnapshotFileName = "index.snapshot";
inline constexpr std::uint32_t kIndexSnapshotVersion = 6;

struct IndexSnapshot {
  std::uint64_t unknown_ops = 0;
  std::uint64_t checksum_failures = 0;
  std::uint64_t unknown_version_frames = 0;
  std::vector<std::uint64_t> segments;
  std::uint64_t active_segment = 0;
  std::uint64_t active_len = 0;
  ResidentIndexMap entries;
  bool operator==(const IndexSnapshot&) const = default;
};

// How a snapshot relates to the current log (labels are what the engine reports).
enum class IndexSnapshotState : std::uint8_t {
  AbsentOrInvalid,    // "absent-or-invalid": replay the whole log
  PresentAndCurrent,  // "present-and-current": take it as is, replay nothing
  PresentAndUsable,   // "present-and-usable": load it, tail-scan from (active_segment, active_len)
  PresentButStale,    // "present-but-stale": replay the whole log
};
std::string_view storage_index_snapshot_state_label(IndexSnapshotState s) noexcept;

std::filesystem::path storage_index_snapshot_path(const std::filesystem::path& data_dir);

// The file's bytes (for the writer and tests).
Bytes storage_index_snapshot_encode(const IndexSnapshot& snapshot);
// Nothing when the bytes fail any check (short, magic, length, CRC, version,
// an entry past the body).
std::optional<IndexSnapshot> storage_index_snapshot_decode(std::string_view file);

// Writes the file durably; EngineError::Io on failure (the old file stays).
base::Status storage_index_snapshot_write(const std::filesystem::path& data_dir, std::uint64_t unknown_ops,
                                          std::uint64_t checksum_failures, std::uint64_t unknown_version_frames,
                                          const std::vector<std::uint64_t>& segments, std::uint64_t active_segment,
                                          std::uint64_t active_len, const ResidentIndexMap& entries);
// Nothing when absent, unreadable or invalid; never an error.
std::optional<IndexSnapshot> storage_index_snapshot_read(const std::filesystem::path& data_dir);
// Removes index.snapshot, ignoring every error.
void storage_index_snapshot_remove(const std::filesystem::path& data_dir);

// Classifies a snapshot against the current segment list, active segment and length.
IndexSnapshotState storage_index_snapshot_classify(const std::optional<IndexSnapshot>& snapshot,
                                                   const std::vector<std::uint64_t>& segments,
                                                   std::uint64_t active_segment, std::uint64_t active_len);

}  // namespace quorvyn::storage
