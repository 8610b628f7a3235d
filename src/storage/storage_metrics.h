// Read-only figures of an engine for operators: resident keys, the index memory
// estimate, the state of the index snapshot on disk and the locator cache fill.
// Each is one value copied under the lock that guards it.
#pragma once

#include <cstdint>

#include "storage/append_log.h"
#include "storage/index_snapshot.h"

namespace quorvyn::storage {

std::uint64_t storage_live_index_keys(const AppendLogEngine& engine);
std::uint64_t storage_index_memory_bytes(const AppendLogEngine& engine);
std::uint64_t storage_locator_cache_entries(AppendLogEngine& engine);
IndexSnapshotState storage_index_state_label(const AppendLogEngine& engine);

// The estimates computed from scratch (used at open).
std::uint64_t storage_index_memory_estimate(const ResidentIndex& index);
std::uint64_t storage_index_key_bytes(const ResidentIndex& index);

}  // namespace quorvyn::storage
