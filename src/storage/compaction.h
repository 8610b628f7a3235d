// Compaction: reclaiming the space of superseded versions, tombstones and
// expired records.
//
// The full pass rewrites the whole live set into one fresh segment and unlinks
// every old segment; the bounded pass rewrites only the oldest sealed segments
// that fit a byte budget (the maintenance thread's pass). Both copy frames of
// record kinds this build cannot interpret verbatim ahead of the live records,
// switch the manifest with one atomic rename before unlinking anything, and
// refuse to run when recovery lost records, because unlinking the originals
// would make that loss permanent.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "storage/append_log.h"

namespace quorvyn::storage {

struct CompactionReport {
  std::uint64_t live_entries = 0;
  std::uint64_t dropped = 0;
  std::uint64_t new_segment = 0;
  std::uint64_t preserved_frames = 0;
  std::uint64_t preserved_ops = 0;
};

struct BoundedCompactionReport {
  enum class Outcome : std::uint8_t { Compacted, CompactedWithoutSegment, NothingToDo };
  Outcome outcome = Outcome::NothingToDo;
  std::optional<std::uint64_t> new_segment;
  std::uint64_t segments_compacted = 0;
  std::uint64_t records_rewritten = 0;
  std::uint64_t expired_removed = 0;
  std::uint64_t bytes_before = 0;
  std::uint64_t bytes_written = 0;
  std::uint64_t preserved_frames = 0;
  std::uint64_t preserved_ops = 0;
};

struct BoundedCompactionPlan {
  std::vector<std::pair<Bytes, IndexEntry>> live;  // key order
  std::vector<Bytes> expired;
  std::vector<Bytes> preserved;
  std::uint64_t preserved_ops = 0;
  std::set<Bytes, std::less<>> preserved_touched;
  std::uint64_t estimated_bytes = 0;
};

struct SpaceReport {
  std::uint64_t disk_segments = 0;
  std::optional<std::uint64_t> disk_live;
  std::optional<std::uint64_t> live_entries;
  std::uint64_t orphan_segments = 0;

  // disk_segments - disk_live, 0 when live is larger; unknown without live figures.
  std::optional<std::uint64_t> reclaimable() const;
  std::optional<std::uint64_t> percent() const;
};

// Frames holding a record kind this build cannot interpret, verbatim, and the
// number of such records.
struct PreservedFrames {
  std::vector<Bytes> frames;
  std::uint64_t ops = 0;
  // Index keys of the put and delete records inside those frames: each gets its
  // current state written after them, or a preserved put would outlive a later
  // delete.
  std::set<Bytes, std::less<>> touched;
};

// The printed lines of `storage compact`.
std::string compaction_report_lines(const CompactionReport& r);

// Refuses when recovery lost records; otherwise the full pass.
base::Result<CompactionReport> compact(AppendLogEngine& engine);
// The full pass without looking at what recovery lost.
base::Result<CompactionReport> compact_discarding_unrecovered_records(AppendLogEngine& engine);
// What recovery lost, when it lost anything.
std::optional<std::string> recovery_loss_description(const AppendLogEngine& engine);
base::Result<PreservedFrames> compaction_preservation_scan(const std::filesystem::path& dir,
                                                           const std::vector<std::uint64_t>& segments);

base::Result<BoundedCompactionReport> compact_bounded(AppendLogEngine& engine, std::uint64_t budget_bytes);
base::Result<BoundedCompactionPlan> bounded_compaction_plan(const std::filesystem::path& dir,
                                                            const ResidentIndex& index,
                                                            const std::vector<std::uint64_t>& chosen,
                                                            std::uint64_t now_ms);

// Sum of the sizes of the given segment files (missing ones count 0).
std::uint64_t segment_bytes_on_disk(const std::filesystem::path& dir, const std::vector<std::uint64_t>& segments);
std::uint64_t storage_segment_bytes(const AppendLogEngine& engine);
SpaceReport storage_measure_compaction_space(const AppendLogEngine& engine);
std::optional<std::string> compaction_advisory(const SpaceReport& report, std::uint32_t min_percent,
                                               std::uint64_t min_bytes);

// Size of a live record rewritten as a version-1 one-record put frame.
inline std::uint64_t compaction_frame_estimate(std::size_t key_len, std::uint32_t value_len) {
  return (key_len == 0 ? 0 : key_len - 1) + value_len + 35;
}

}  // namespace quorvyn::storage
