// Files and directories as the engine needs them, with the operating system's
// own error text carried in EngineError::Io. Linux needs the parent directory
// fsynced after a create, rename or unlink for the change itself to be durable;
// the helpers here do that where they change a directory. Every call goes
// through the current FileSystem (file_system.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "platform/file_system.h"

namespace quorvyn::platform {

using base::Result;
using base::Status;
namespace fs = std::filesystem;

// Reads a whole file.
base::Result<std::string> read_file(const fs::path& path);

// Replaces `path` durably: writes "<path>.tmp", flushes it, renames it over
// `path`, then fsyncs the parent directory.
base::Status write_file_atomic(const fs::path& path, std::string_view contents);

// Forces a directory's entries (creates, renames, unlinks) to stable storage.
base::Status sync_directory(const fs::path& dir);

// Creates `dir` and its parents; succeeds if it already exists.
base::Status create_directories(const fs::path& dir);

// Removes a file and fsyncs its directory; a missing file is not an error.
base::Status remove_file(const fs::path& path);

// Renames `from` over `to` and fsyncs the parent directory (of both if they differ).
base::Status rename_file(const fs::path& from, const fs::path& to);

bool file_exists(const fs::path& path);

// The names of the entries of `dir`, in no particular order.
base::Result<std::vector<std::string>> list_directory(const fs::path& dir);

// An owned file descriptor opened for reading and writing (append-style use by
// segment files and logs). Moves, never copies; closes on destruction.
class File {
 public:
  using Mode = FileOpenMode;

  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opening with a create mode fsyncs the parent directory when the file is new.
  static base::Result<File> open(const fs::path& path, Mode mode);

  bool is_open() const noexcept { return fd_ >= 0; }
  int fd() const noexcept { return fd_; }
  const fs::path& path() const noexcept { return path_; }

  // Writes all of `data` at the current position (the end for Append).
  base::Status write_all(std::string_view data);
  // Writes all of `data` at `offset` without moving the position.
  base::Status write_at(std::uint64_t offset, std::string_view data);
  // Reads exactly `len` bytes at `offset`; a short file is an Io error (UnexpectedEof).
  base::Result<std::string> read_at(std::uint64_t offset, std::size_t len) const;
  // Reads up to `len` bytes at `offset` (fewer at the end of the file).
  base::Result<std::string> read_some_at(std::uint64_t offset, std::size_t len) const;
  base::Result<std::uint64_t> size() const;
  base::Status truncate(std::uint64_t len);
  // fsync: data and metadata to stable storage.
  base::Status sync();
  // fdatasync: data (and size) to stable storage.
  base::Status sync_data();
  // A second descriptor for the same open file (the group-commit leader flushes one).
  base::Result<File> duplicate() const;
  // Takes a non-blocking exclusive advisory lock; false when another holder has it.
  base::Result<bool> try_lock_exclusive();
  void close();

 private:
  File(int fd, fs::path path, FileSystem& fs) : fd_(fd), path_(std::move(path)), fs_(&fs) {}
  int fd_ = -1;
  fs::path path_;
  FileSystem* fs_ = nullptr;  // the one that opened it
};

}  // namespace quorvyn::platform
