// Read-only figures of an engine for operators: resident keys, the index memory
// estimate, the state of the index snapshot on disk and the locator cache fill.
// Each is one value copied under the lock that guards it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "storage/append_log.h"

namespace quorvyn::storage {

enum class IndexSnapshotLabel : std::uint8_t { AbsentOrInvalid, PresentAndCurrent, PresentAndUsable, PresentButStale };

// "absent-or-invalid", "present-and-current", "present-and-usable", "present-but-stale".
std::string_view index_snapshot_label_text(IndexSnapshotLabel s) noexcept;

// Where a snapshot was taken, compared with the log now.
struct SnapshotPosition {
  std::vector<std::uint64_t> segments;
  std::uint64_t segment = 0;
  std::uint64_t offset = 0;
};
IndexSnapshotLabel index_snapshot_label_of(const std::optional<SnapshotPosition>& snapshot,
                                        const std::vector<std::uint64_t>& manifest_segments,
                                        std::uint64_t active_segment, std::uint64_t active_len);

std::uint64_t storage_live_index_keys(const AppendLogEngine& engine);
std::uint64_t storage_index_memory_bytes(const AppendLogEngine& engine);
std::uint64_t storage_locator_cache_entries(AppendLogEngine& engine);
IndexSnapshotLabel storage_index_state_label(const AppendLogEngine& engine);

// The estimates computed from scratch (used at open).
std::uint64_t storage_index_memory_estimate(const ResidentIndex& index);
std::uint64_t storage_index_key_bytes(const ResidentIndex& index);

}  // namespace quorvyn::storage
