#include "storage/segment.h"

#include <fmt/format.h>

#include "platform/fs.h"

namespace quorvyn::storage {

std::string storage_segment_file_name(std::uint64_t id) { return fmt::format("{:016}.qlog", id); }

std::filesystem::path storage_segment_path(const std::filesystem::path& data_dir, std::uint64_t id) {
  return data_dir / kSegmentsDirName / storage_segment_file_name(id);
}

base::Status storage_remove_path(const std::filesystem::path& path) { return platform::remove_file(path); }

base::Result<std::optional<std::string>> storage_segment_read_all(const std::filesystem::path& data_dir,
                                                                  std::uint64_t id) {
  auto bytes = platform::read_file(storage_segment_path(data_dir, id));
  if (bytes) return std::optional<std::string>(std::move(*bytes));
  if (bytes.error().io_code() == std::errc::no_such_file_or_directory) return std::optional<std::string>();
  return base::fail(bytes.error());
}

}  // namespace quorvyn::storage
