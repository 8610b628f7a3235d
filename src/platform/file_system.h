// The file-system seam: every file the durable components touch goes through
// one FileSystem, so that tests can stand below the process and decide what a
// power cut leaves on disk. The default is the operating system's (POSIX);
// platform::File and the helpers of fs.h call the current one.
//
// Descriptor operations take the file's path only for their error texts.
// Nothing here syncs a directory on its own: the helpers of fs.h do that where
// they change one. Implementations are called from any number of threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace quorvyn::platform {

namespace fs = std::filesystem;

enum class FileOpenMode : std::uint8_t {
  ReadOnly,
  ReadWrite,        // must exist
  CreateReadWrite,  // create if missing
  CreateTruncate,   // create if missing, cut to zero length
  CreateExclusive,  // fail if it exists
  Append,           // create if missing, every write goes to the end
};

inline bool file_open_mode_creates(FileOpenMode mode) noexcept {
  return mode != FileOpenMode::ReadOnly && mode != FileOpenMode::ReadWrite;
}

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // A new descriptor (close-on-exec) for `path`.
  virtual base::Result<int> open(const fs::path& path, FileOpenMode mode) = 0;
  virtual void close(int fd) = 0;
  // Writes all of `data` at the descriptor's position (the end in Append mode).
  virtual base::Status append(int fd, const fs::path& path, std::string_view data) = 0;
  // Writes all of `data` at `offset` without moving the position.
  virtual base::Status write_at(int fd, const fs::path& path, std::uint64_t offset, std::string_view data) = 0;
  // Reads up to `len` bytes at `offset` into `out`; fewer only at the end of the file.
  virtual base::Result<std::size_t> read_at(int fd, const fs::path& path, std::uint64_t offset, char* out,
                                            std::size_t len) = 0;
  virtual base::Result<std::uint64_t> size(int fd, const fs::path& path) = 0;
  virtual base::Status truncate(int fd, const fs::path& path, std::uint64_t len) = 0;
  // fsync (data_only: fdatasync, which still covers the file's length).
  virtual base::Status sync(int fd, const fs::path& path, bool data_only) = 0;
  virtual base::Result<int> duplicate(int fd, const fs::path& path) = 0;

  // Directory entries.
  virtual base::Status rename(const fs::path& from, const fs::path& to) = 0;
  // False when there was nothing to remove.
  virtual base::Result<bool> remove(const fs::path& path) = 0;
  // Names of the entries of `dir` (no "." or ".."), in no particular order.
  virtual base::Result<std::vector<std::string>> list(const fs::path& dir) = 0;
  virtual base::Status sync_directory(const fs::path& dir) = 0;
  virtual base::Status create_directories(const fs::path& dir) = 0;
  virtual bool exists(const fs::path& path) = 0;
};

// The operating system's file system.
FileSystem& posix_file_system();

// The file system every platform::File and fs.h helper uses right now.
FileSystem& current_file_system();

// Makes `fs` current until the scope ends (tests; set before any file of the
// component under test is opened, and keep `fs` alive meanwhile).
class ScopedFileSystem {
 public:
  explicit ScopedFileSystem(FileSystem& fs);
  ~ScopedFileSystem();
  ScopedFileSystem(const ScopedFileSystem&) = delete;
  ScopedFileSystem& operator=(const ScopedFileSystem&) = delete;

 private:
  FileSystem* previous_;
};

// EngineError::Io from errno, with an optional context prefix ("open x: ...").
base::EngineError io_error_from_errno(int err, std::string_view context = {});

}  // namespace quorvyn::platform
