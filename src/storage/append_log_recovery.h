// The engine's recovery scan and located value read, on top of the frame codec.
//
// The full scan replays every segment in manifest order into a resident index,
// stopping a segment at its first unusable frame and counting what it saw; a
// torn frame at the end of the active segment is reported so open can cut it.
// The value read verifies the bytes at a locator (frame or member checksum)
// through an already open descriptor and refuses damage with one message that
// names the location: a corrupt record is never reported as a missing key.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/fs.h"
#include "storage/append_log.h"

namespace quorvyn::storage {

struct AppendLogRecovery {
  ResidentIndex index;
  RecoveryReport report;
};

// Replays `segments` (the last one is the active segment). Io only when a
// segment that exists cannot be read.
core::Result<AppendLogRecovery> append_log_full_scan(const std::filesystem::path& dir,
                                                     const std::vector<std::uint64_t>& segments);

// Applies one segment's frames from `start` into `index` (put sets, delete
// removes); `deleted` (optional) collects keys deleted along the way.
void append_log_scan_segment(std::string_view bytes, std::uint64_t segment, std::uint64_t start, bool is_last,
                             ResidentIndex& index, RecoveryReport& report);

// The stored value (sealed when encrypted) of the put record at `loc`.
core::Result<Bytes> append_log_read_stored_value(const platform::File& file, const Locator& loc);

// The corrupt-value error for a location and a detail.
core::EngineError append_log_corrupt_value(const Locator& loc, std::string_view detail);

}  // namespace quorvyn::storage
