// Segment files: segments/{id:016}.qlog under the data directory, frames back
// to back. Ids are decimal, zero-padded to at least 16 digits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/error.h"

namespace quorvyn::storage {

inline constexpr std::string_view kSegmentsDirName = "segments";

// <dir>/segments/0000000000000001.qlog for id 1.
std::filesystem::path storage_segment_path(const std::filesystem::path& data_dir, std::uint64_t id);
// "0000000000000001.qlog"
std::string storage_segment_file_name(std::uint64_t id);

// Removes a file (and makes the unlink durable); returns the OS error if any.
// A missing file is not an error.
base::Status storage_remove_path(const std::filesystem::path& path);

// The whole segment file; nothing when it does not exist; EngineError::Io for
// any other failure.
base::Result<std::optional<std::string>> storage_segment_read_all(const std::filesystem::path& data_dir,
                                                                  std::uint64_t id);

}  // namespace quorvyn::storage
