// The engine's side of recovery scans and located value reads.
//
// The value read verifies the bytes at a locator (frame or member checksum)
// through an already open descriptor and refuses damage with one message that
// names the location: a corrupt record is never reported as a missing key.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/fs.h"
#include "storage/append_log.h"
#include "storage/recovery.h"

namespace quorvyn::storage {

struct AppendLogRecovery {
  ResidentIndex index;
  RecoveryReport report;
};

// Replays `segments` (the last one is the active segment). Io only when a
// segment that exists cannot be read.
base::Result<AppendLogRecovery> append_log_full_scan(const std::filesystem::path& dir,
                                                     const std::vector<std::uint64_t>& segments);

// The engine's report of a recovery scan's counters.
RecoveryReport append_log_report_from(const RecoveryStats& stats);

// The stored value (sealed when encrypted) of the put record at `loc`.
base::Result<Bytes> append_log_read_stored_value(const platform::File& file, const Locator& loc);

// The corrupt-value error for a location and a detail.
base::EngineError append_log_corrupt_value(const Locator& loc, std::string_view detail);

}  // namespace quorvyn::storage
