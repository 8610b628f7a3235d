// Recovery scans: rebuild the resident index (every live key -> where its newest
// OP_PUT lies) from segment files.
//
// The full scan replays every segment of the manifest from byte 0. The tail scan
// replays only what a base (an index snapshot or the partition-index manifest)
// does not cover, returning the changes (entries and deleted keys) for the
// engine to merge. Both stop reading a segment at its first unusable frame and
// count what they saw; scans never write.
//
// Nothing is lost silently: damage is counted in RecoveryStats, missing segment
// files are listed (by both scans), and the position of an unusable tail of the
// last segment is reported. Only a torn tail (a frame cut short, or zeros, with
// no valid frame after it: what a power cut leaves) is cut by the engine; any
// other unreadable frame is damage. `storage_recovery_check` is the refusal that
// open applies to damage unless `allow_checksum_failures` is set.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/error.h"
#include "storage/frame.h"
#include "storage/storage.h"

namespace quorvyn::storage {

// The value of one key in the resident index (IndexEntry of storage.h): its
// location, stored value length, version and expiry.
using ResidentEntry = IndexEntry;
// Index key (model byte + frame key) -> entry, in key order.
using ResidentIndexMap = std::map<Bytes, ResidentEntry, std::less<>>;

struct RecoveryStats {
  // Offset in the last segment of a torn tail: a frame cut short, or zeros,
  // with no valid frame after it.
  std::optional<std::uint64_t> torn_tail_offset;
  // Offset in the last segment of the first frame that failed its checks and
  // is not a torn tail. Nothing after it was applied.
  std::optional<std::uint64_t> corrupt_tail_offset;
  std::vector<std::uint64_t> missing_segments;  // listed ids without a file
  std::uint64_t segments_scanned = 0;
  std::uint64_t frames_applied = 0;  // OP_PUT records, batch members included
  std::uint64_t tombstones = 0;      // OP_DELETE records
  std::uint64_t checksum_failures = 0;
  std::uint64_t unknown_version_frames = 0;  // magic right, version byte neither 1 nor 2
  std::uint64_t unknown_ops = 0;             // records of a kind other than 1 and 2
  bool truncated_tail = false;               // some segment ended in a frame cut short
  // Sealed (not last) segments that end in a frame cut short: the records after it
  // in that segment were not applied.
  std::uint64_t sealed_truncations = 0;

  // Where the last segment's usable bytes end when they do not reach its end:
  // the engine cuts the file here (or seals it) before appending.
  std::optional<std::uint64_t> valid_tail_length() const {
    return corrupt_tail_offset ? corrupt_tail_offset : torn_tail_offset;
  }
  bool operator==(const RecoveryStats&) const = default;
};

struct RecoveryScan {
  ResidentIndexMap index;
  std::set<Bytes, std::less<>> deleted_keys;  // tail scan only
  RecoveryStats stats;
};

// Progress reporting of the full scan; defaults: the steady clock and stderr.
struct RecoveryProgress {
  std::function<double()> seconds_since_start;  // called at the start and once per segment
  std::function<void(const std::string&)> print;
};

// Replays `segments` in order. EngineError::Io only when a segment that exists
// cannot be read. Prints "[storage] recovery in progress: ..." lines for long scans.
base::Result<RecoveryScan> storage_recovery_full_scan(const std::filesystem::path& data_dir,
                                                      const std::vector<std::uint64_t>& segments,
                                                      const RecoveryProgress& progress = {});

// Replays what a base (segment list `base_segments`, covering `base_len` bytes of
// its last segment) does not cover of `segments`. Nothing ("stale") when the base
// cannot be resumed from: the base is empty, is not a prefix of the current list,
// or a file is shorter than the offset it should resume from. Missing files are
// listed in missing_segments (for base segments too) and skipped.
base::Result<std::optional<RecoveryScan>> storage_recovery_tail_scan(const std::filesystem::path& data_dir,
                                                                     const std::vector<std::uint64_t>& segments,
                                                                     const std::vector<std::uint64_t>& base_segments,
                                                                     std::uint64_t base_len);

// Applies one decoded record (full-scan rules / tail-scan rules).
void storage_recovery_apply_full(RecoveryScan& scan, const FrameRecord& record, const ResidentEntry& location);
void storage_recovery_apply_tail(RecoveryScan& scan, const FrameRecord& record, const ResidentEntry& location);

// Reads one segment's frames from `start`, applying them; stops at the first
// unusable frame and counts it. `is_last`: the segment is the last listed one.
void storage_recovery_read_segment(RecoveryScan& scan, std::string_view bytes, std::uint64_t segment,
                                   std::uint64_t start, bool is_last, bool tail_rules);

// Whether the unreadable frame at `offset` of the last segment is a torn tail:
// no valid frame follows it, and it is cut short (`cut_short`) or only zeros
// remain.
bool storage_recovery_tail_is_torn(std::string_view bytes, std::size_t offset, bool cut_short);

// A one-line account of the damage found; empty when there is none.
std::string storage_recovery_damage_summary(const RecoveryStats& stats);

// Refuses to open a store whose recovery found damage (failed or unknown-version
// frames, sealed segments cut short, missing segment files) unless
// `allow_checksum_failures`; EngineError::Storage naming what was found and the
// setting that overrides it.
base::Status storage_recovery_check(const RecoveryStats& stats, bool allow_checksum_failures);

}  // namespace quorvyn::storage
