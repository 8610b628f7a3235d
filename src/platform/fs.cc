#include "platform/fs.h"

#include <sys/file.h>

#include <cerrno>

#include <fmt/format.h>

namespace quorvyn::platform {

namespace {

base::EngineError fs_errno_error(std::string_view what, const fs::path& path) {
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

base::Status sync_directory(const fs::path& dir) { return current_file_system().sync_directory(dir); }

base::Status create_directories(const fs::path& dir) { return current_file_system().create_directories(dir); }

base::Status remove_file(const fs::path& path) {
  auto removed = current_file_system().remove(path);
  if (!removed) return base::fail(removed.error());
  if (!*removed) return {};
  return sync_directory(parent_or_dot(path));
}

base::Status rename_file(const fs::path& from, const fs::path& to) {
  if (auto s = current_file_system().rename(from, to); !s) return s;
  fs::path to_dir = parent_or_dot(to);
  if (auto s = sync_directory(to_dir); !s) return s;
  fs::path from_dir = parent_or_dot(from);
  if (from_dir != to_dir) return sync_directory(from_dir);
  return {};
}

bool file_exists(const fs::path& path) { return current_file_system().exists(path); }

base::Result<std::vector<std::string>> list_directory(const fs::path& dir) { return current_file_system().list(dir); }

File::~File() { close(); }

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)), fs_(other.fs_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    fs_ = other.fs_;
    other.fd_ = -1;
  }
  return *this;
}

base::Result<File> File::open(const fs::path& path, Mode mode) {
  FileSystem& fs = current_file_system();
  const bool may_create = file_open_mode_creates(mode);
  const bool existed = may_create && fs.exists(path);
  auto fd = fs.open(path, mode);
  if (!fd) return base::fail(fd.error());
  File file(*fd, path, fs);
  if (may_create && !existed) {
    if (auto s = fs.sync_directory(parent_or_dot(path)); !s) return base::fail(s.error());
  }
  return file;
}

base::Status File::write_all(std::string_view data) { return fs_->append(fd_, path_, data); }

base::Status File::write_at(std::uint64_t offset, std::string_view data) {
  return fs_->write_at(fd_, path_, offset, data);
}

base::Result<std::string> File::read_some_at(std::uint64_t offset, std::size_t len) const {
  std::string out(len, '\0');
  auto got = fs_->read_at(fd_, path_, offset, out.data(), len);
  if (!got) return base::fail(got.error());
  out.resize(*got);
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

base::Result<std::uint64_t> File::size() const { return fs_->size(fd_, path_); }

base::Status File::truncate(std::uint64_t len) { return fs_->truncate(fd_, path_, len); }

base::Status File::sync() { return fs_->sync(fd_, path_, false); }

base::Status File::sync_data() { return fs_->sync(fd_, path_, true); }

base::Result<File> File::duplicate() const {
  auto fd = fs_->duplicate(fd_, path_);
  if (!fd) return base::fail(fd.error());
  return File(*fd, path_, *fs_);
}

base::Result<bool> File::try_lock_exclusive() {
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno == EWOULDBLOCK) return false;
  return base::fail(fs_errno_error("lock", path_));
}

void File::close() {
  if (fd_ >= 0) {
    fs_->close(fd_);
    fd_ = -1;
  }
}

}  // namespace quorvyn::platform
