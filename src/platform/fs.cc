#include "platform/fs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace quorvyn::platform {

base::EngineError io_error_from_errno(int err, std::string_view context) {
  std::error_code ec(err, std::generic_category());
  std::string text = ec.message();
  if (!context.empty()) text = fmt::format("{}: {}", context, text);
  return base::EngineError::io(ec, std::move(text));
}

namespace {

base::EngineError errno_error(std::string_view what, const fs::path& path) {
  return io_error_from_errno(errno, fmt::format("{} {}", what, path.string()));
}

fs::path parent_or_dot(const fs::path& p) {
  fs::path parent = p.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

}  // namespace

base::Result<std::string> read_file(const fs::path& path) {
  auto file = File::open(path, File::Mode::ReadOnly);
  if (!file) return base::fail(file.error());
  auto len = file->size();
  if (!len) return base::fail(len.error());
  return file->read_some_at(0, static_cast<std::size_t>(*len));
}

base::Status write_file_atomic(const fs::path& path, std::string_view contents) {
  fs::path tmp = path;
  tmp += ".tmp";
  {
    auto f = File::open(tmp, File::Mode::CreateTruncate);
    if (!f) return base::fail(f.error());
    if (auto s = f->write_all(contents); !s) return s;
    if (auto s = f->sync(); !s) return s;
  }
  return rename_file(tmp, path);
}

base::Status sync_directory(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return base::fail(errno_error("open directory", dir));
  int rc = ::fsync(fd);
  int err = errno;
  ::close(fd);
  if (rc != 0) return base::fail(io_error_from_errno(err, fmt::format("fsync directory {}", dir.string())));
  return {};
}

base::Status create_directories(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec)
    return base::fail(base::EngineError::io(ec, fmt::format("create directory {}: {}", dir.string(), ec.message())));
  return {};
}

base::Status remove_file(const fs::path& path) {
  if (::unlink(path.c_str()) != 0) {
    if (errno == ENOENT) return {};
    return base::fail(errno_error("remove", path));
  }
  return sync_directory(parent_or_dot(path));
}

base::Status rename_file(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return base::fail(errno_error("rename", from));
  fs::path to_dir = parent_or_dot(to);
  if (auto s = sync_directory(to_dir); !s) return s;
  fs::path from_dir = parent_or_dot(from);
  if (from_dir != to_dir) return sync_directory(from_dir);
  return {};
}

bool file_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

File::~File() { close(); }

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

base::Result<File> File::open(const fs::path& path, Mode mode) {
  int flags = O_CLOEXEC;
  bool may_create = false;
  switch (mode) {
    case Mode::ReadOnly:
      flags |= O_RDONLY;
      break;
    case Mode::ReadWrite:
      flags |= O_RDWR;
      break;
    case Mode::CreateReadWrite:
      flags |= O_RDWR | O_CREAT;
      may_create = true;
      break;
    case Mode::CreateTruncate:
      flags |= O_RDWR | O_CREAT | O_TRUNC;
      may_create = true;
      break;
    case Mode::CreateExclusive:
      flags |= O_RDWR | O_CREAT | O_EXCL;
      may_create = true;
      break;
    case Mode::Append:
      flags |= O_WRONLY | O_CREAT | O_APPEND;
      may_create = true;
      break;
  }
  bool existed = may_create && file_exists(path);
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return base::fail(errno_error("open", path));
  File file(fd, path);
  if (may_create && !existed) {
    if (auto s = sync_directory(parent_or_dot(path)); !s) return base::fail(s.error());
  }
  return file;
}

base::Status File::write_all(std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd_, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::fail(errno_error("write", path_));
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

base::Status File::write_at(std::uint64_t offset, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::pwrite(fd_, data.data(), data.size(), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::fail(errno_error("write", path_));
    }
    data.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<std::uint64_t>(n);
  }
  return {};
}

base::Result<std::string> File::read_some_at(std::uint64_t offset, std::size_t len) const {
  std::string out(len, '\0');
  std::size_t got = 0;
  while (got < len) {
    ssize_t n = ::pread(fd_, out.data() + got, len - got, static_cast<off_t>(offset + got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::fail(errno_error("read", path_));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

base::Result<std::string> File::read_at(std::uint64_t offset, std::size_t len) const {
  auto data = read_some_at(offset, len);
  if (!data) return data;
  if (data->size() != len) {
    std::error_code ec = std::make_error_code(std::errc::io_error);
    return base::fail(base::EngineError::io(ec, fmt::format("read {}: unexpected end of file", path_.string())));
  }
  return data;
}

base::Result<std::uint64_t> File::size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return base::fail(errno_error("stat", path_));
  return static_cast<std::uint64_t>(st.st_size);
}

base::Status File::truncate(std::uint64_t len) {
  if (::ftruncate(fd_, static_cast<off_t>(len)) != 0) return base::fail(errno_error("truncate", path_));
  return {};
}

base::Status File::sync() {
  if (::fsync(fd_) != 0) return base::fail(errno_error("fsync", path_));
  return {};
}

base::Status File::sync_data() {
  if (::fdatasync(fd_) != 0) return base::fail(errno_error("fdatasync", path_));
  return {};
}

base::Result<File> File::duplicate() const {
  int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return base::fail(errno_error("duplicate", path_));
  return File(fd, path_);
}

base::Result<bool> File::try_lock_exclusive() {
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno == EWOULDBLOCK) return false;
  return base::fail(errno_error("lock", path_));
}

void File::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace quorvyn::platform
