// Located value reads: fetch the stored value of one live OP_PUT record from
// where an index says it lies, re-verifying the bytes (frame checksum, or the
// member checksum of a version-2 batch member). Any defect is refused with one
// message naming the location and the exact defect; a damaged record is never
// reported as a missing key. The value is returned as stored (still sealed in
// an encrypted data directory).
#pragma once

#include <cstdint>
#include <filesystem>

#include "base/error.h"
#include "storage/frame.h"
#include "storage/key.h"

namespace quorvyn::storage {

// Where the newest value of a key lies.
struct ValueLocation {
  std::uint64_t segment = 0;
  std::uint64_t offset = 0;  // of the frame in its segment file
  std::uint32_t frame_len = 0;
  std::uint32_t member = kSingleRecordMember;  // position in a batch frame, or 0xFFFFFFFF
  std::uint32_t member_offset = 0;             // version-2 member: marker offset from the frame start; else 0
  std::uint32_t member_len = 0;                // version-2 member: 13 + body_len; else 0

  bool operator==(const ValueLocation&) const = default;
};

// The location of record `i` of a decoded frame at `offset` in `segment`.
ValueLocation storage_location_of(std::uint64_t segment, std::uint64_t offset, const FrameRead& frame, std::size_t i);

// Per-thread counters of located reads: the number of reads, the bytes read and
// the payload bytes among them (bytes minus the frame or member framing).
struct ValueReadStats {
  std::uint64_t reads = 0;
  std::uint64_t bytes_read = 0;
  std::uint64_t payload_bytes_read = 0;
};
ValueReadStats& storage_thread_read_stats();

// The value of the OP_PUT record at `loc`. EngineError::Io when the segment file
// cannot be opened; otherwise every defect is EngineError::Storage
// "quorvyn_storage: corrupt value at segment {} offset {} (frame_len {}, member {}):
// {detail}; refusing to report a corrupt record as a missing key".
base::Result<Bytes> storage_read_value_at(const std::filesystem::path& data_dir, const ValueLocation& loc);

// The corrupt-value error for a location and a detail.
base::EngineError storage_corrupt_value_error(const ValueLocation& loc, std::string_view detail);

}  // namespace quorvyn::storage
