#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>

#include <fmt/format.h>

namespace quorvyn::platform {

base::EngineError io_error_from_errno(int err, std::string_view context) {
  std::error_code ec(err, std::generic_category());
  std::string text = ec.message();
  if (!context.empty()) text = fmt::format("{}: {}", context, text);
  return base::EngineError::io(ec, std::move(text));
}

namespace {

base::EngineError posix_errno_error(std::string_view what, const fs::path& path) {
  return io_error_from_errno(errno, fmt::format("{} {}", what, path.string()));
}

int posix_open_flags(FileOpenMode mode) {
  switch (mode) {
    case FileOpenMode::ReadOnly:
      return O_RDONLY;
    case FileOpenMode::ReadWrite:
      return O_RDWR;
    case FileOpenMode::CreateReadWrite:
      return O_RDWR | O_CREAT;
    case FileOpenMode::CreateTruncate:
      return O_RDWR | O_CREAT | O_TRUNC;
    case FileOpenMode::CreateExclusive:
      return O_RDWR | O_CREAT | O_EXCL;
    case FileOpenMode::Append:
      return O_WRONLY | O_CREAT | O_APPEND;
  }
  return O_RDONLY;
}

// Writes all of `data` at `offset` (at the descriptor's position when none),
// continuing short writes and retrying interrupted ones.
base::Status posix_write_all(int fd, const fs::path& path, std::optional<std::uint64_t> offset, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = offset ? ::pwrite(fd, data.data(), data.size(), static_cast<off_t>(*offset))
                       : ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::fail(posix_errno_error("write", path));
    }
    if (n == 0) {
      return base::fail(
          base::EngineError::io(std::make_error_code(std::errc::io_error), "failed to write whole buffer"));
    }
    data.remove_prefix(static_cast<std::size_t>(n));
    if (offset) *offset += static_cast<std::uint64_t>(n);
  }
  return {};
}

class PosixFileSystem final : public FileSystem {
 public:
  base::Result<int> open(const fs::path& path, FileOpenMode mode) override {
    int fd = ::open(path.c_str(), posix_open_flags(mode) | O_CLOEXEC, 0644);
    if (fd < 0) return base::fail(posix_errno_error("open", path));
    return fd;
  }

  void close(int fd) override { ::close(fd); }

  base::Status append(int fd, const fs::path& path, std::string_view data) override {
    return posix_write_all(fd, path, std::nullopt, data);
  }

  base::Status write_at(int fd, const fs::path& path, std::uint64_t offset, std::string_view data) override {
    return posix_write_all(fd, path, offset, data);
  }

  base::Result<std::size_t> read_at(int fd, const fs::path& path, std::uint64_t offset, char* out,
                                    std::size_t len) override {
    std::size_t got = 0;
    while (got < len) {
      ssize_t n = ::pread(fd, out + got, len - got, static_cast<off_t>(offset + got));
      if (n < 0) {
        if (errno == EINTR) continue;
        return base::fail(posix_errno_error("read", path));
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return got;
  }

  base::Result<std::uint64_t> size(int fd, const fs::path& path) override {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return base::fail(posix_errno_error("stat", path));
    return static_cast<std::uint64_t>(st.st_size);
  }

  base::Status truncate(int fd, const fs::path& path, std::uint64_t len) override {
    if (::ftruncate(fd, static_cast<off_t>(len)) != 0) return base::fail(posix_errno_error("truncate", path));
    return {};
  }

  base::Status sync(int fd, const fs::path& path, bool data_only) override {
    if (data_only) {
      if (::fdatasync(fd) != 0) return base::fail(posix_errno_error("fdatasync", path));
    } else if (::fsync(fd) != 0) {
      return base::fail(posix_errno_error("fsync", path));
    }
    return {};
  }

  base::Result<int> duplicate(int fd, const fs::path& path) override {
    int dup = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (dup < 0) return base::fail(posix_errno_error("duplicate", path));
    return dup;
  }

  base::Status rename(const fs::path& from, const fs::path& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return base::fail(posix_errno_error("rename", from));
    return {};
  }

  base::Result<bool> remove(const fs::path& path) override {
    if (::unlink(path.c_str()) == 0) return true;
    if (errno == ENOENT) return false;
    return base::fail(posix_errno_error("remove", path));
  }

  base::Result<std::vector<std::string>> list(const fs::path& dir) override {
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return base::fail(posix_errno_error("list directory", dir));
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) {
      std::string_view name = e->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(d);
    return names;
  }

  base::Status sync_directory(const fs::path& dir) override {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return base::fail(posix_errno_error("open directory", dir));
    int rc = ::fsync(fd);
    int err = errno;
    ::close(fd);
    if (rc != 0) return base::fail(io_error_from_errno(err, fmt::format("fsync directory {}", dir.string())));
    return {};
  }

  base::Status create_directories(const fs::path& dir) override {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
      return base::fail(base::EngineError::io(ec, fmt::format("create directory {}: {}", dir.string(), ec.message())));
    }
    return {};
  }

  bool exists(const fs::path& path) override {
    std::error_code ec;
    return fs::exists(path, ec);
  }
};

std::atomic<FileSystem*> g_current{nullptr};

}  // namespace

FileSystem& posix_file_system() {
  static PosixFileSystem posix;
  return posix;
}

FileSystem& current_file_system() {
  FileSystem* fs = g_current.load(std::memory_order_acquire);
  return fs != nullptr ? *fs : posix_file_system();
}

ScopedFileSystem::ScopedFileSystem(FileSystem& fs) : previous_(g_current.exchange(&fs, std::memory_order_acq_rel)) {}

ScopedFileSystem::~ScopedFileSystem() { g_current.store(previous_, std::memory_order_release); }

}  // namespace quorvyn::platform
