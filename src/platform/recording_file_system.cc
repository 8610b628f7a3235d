#include "platform/recording_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

namespace quorvyn::platform {

namespace {

base::EngineError recording_power_is_off() { return io_error_from_errno(EIO, "simulated power cut"); }

std::optional<std::uint64_t> recording_inode_of(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_ino);
}

std::optional<std::uint64_t> recording_inode_of_fd(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_ino);
}

std::vector<fs::path> recording_directories_under(const fs::path& root) {
  std::vector<fs::path> dirs{root.lexically_normal()};
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) dirs.push_back(it->path().lexically_normal());
  }
  return dirs;
}

}  // namespace

RecordingFileSystem::RecordingFileSystem(FileSystem& base) : base_(base) {}

std::optional<std::string> RecordingFileSystem::read_whole(const fs::path& path) const {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

RecordingFileSystem::Entries RecordingFileSystem::entries_now(const fs::path& dir) {
  Entries out;
  auto names = base_.list(dir);
  if (!names) return out;
  for (const auto& name : *names) {
    if (auto ino = recording_inode_of(dir / name)) out[name] = identity_of(*ino);
  }
  return out;
}

RecordingFileSystem::Inode RecordingFileSystem::identity_of(std::uint64_t ino) {
  auto [it, fresh] = identities_.try_emplace(ino, next_identity_);
  if (fresh) ++next_identity_;
  return it->second;
}

std::optional<std::string> RecordingFileSystem::contents_now(Inode inode) {
  for (const auto& [fd, ino] : fds_) {
    if (ino == inode) return read_whole(fmt::format("/proc/self/fd/{}", fd));
  }
  for (const auto& dir : recording_directories_under(root_)) {
    for (const auto& [name, ino] : entries_now(dir)) {
      if (ino == inode) return read_whole(dir / name);
    }
  }
  return std::nullopt;
}

base::Status RecordingFileSystem::start(const fs::path& root) {
  std::lock_guard lock(mu_);
  root_ = root;
  identities_.clear();
  operations_ = 0;
  cut_at_.reset();
  image_.reset();
  synced_.clear();
  durable_dirs_.clear();
  for (const auto& dir : recording_directories_under(root)) {
    Entries entries = entries_now(dir);
    for (const auto& [name, ino] : entries) {
      auto bytes = read_whole(dir / name);
      if (!bytes) return base::fail(io_error_from_errno(EIO, fmt::format("read {}", (dir / name).string())));
      synced_[ino] = std::move(*bytes);
    }
    durable_dirs_[dir.string()] = std::move(entries);
  }
  for (auto& [fd, identity] : fds_) {
    if (auto ino = recording_inode_of_fd(fd)) identity = identity_of(*ino);
  }
  return {};
}

std::uint64_t RecordingFileSystem::operations() const {
  std::lock_guard lock(mu_);
  return operations_;
}

void RecordingFileSystem::cut_at(std::uint64_t n, PowerCutMode mode, std::uint64_t seed) {
  std::lock_guard lock(mu_);
  cut_at_ = operations_ + std::max<std::uint64_t>(n, 1);
  mode_ = mode;
  rng_.seed(seed);
}

void RecordingFileSystem::cut_now(PowerCutMode mode, std::uint64_t seed) {
  std::lock_guard lock(mu_);
  mode_ = mode;
  rng_.seed(seed);
  if (!image_) cut_locked();
}

bool RecordingFileSystem::cut_happened() const {
  std::lock_guard lock(mu_);
  return image_.has_value();
}

void RecordingFileSystem::cut_locked() {
  Image image;
  for (const auto& dir : recording_directories_under(root_)) {
    auto& files = image[dir.string()];
    auto durable = durable_dirs_.find(dir.string());
    if (durable == durable_dirs_.end()) continue;  // created since: its entries never reached the disk
    for (const auto& [name, ino] : durable->second) {
      auto synced = synced_.find(ino);
      std::string bytes = synced == synced_.end() ? std::string() : synced->second;
      if (mode_ == PowerCutMode::TornAppends) {
        auto now = contents_now(ino);
        if (now && now->size() > bytes.size() && now->starts_with(bytes)) {
          const std::size_t extra = now->size() - bytes.size();
          const std::size_t kept = static_cast<std::size_t>(rng_() % (extra + 1));
          switch (rng_() % 3) {
            case 0:
              break;
            case 1:
              bytes.append(*now, bytes.size(), kept);
              break;
            default:
              bytes.append(kept, '\0');
          }
        }
      }
      files[name] = std::move(bytes);
    }
  }
  image_ = std::move(image);
}

base::Status RecordingFileSystem::step_locked() {
  if (image_) return base::fail(recording_power_is_off());
  operations_ += 1;
  if (cut_at_ && operations_ >= *cut_at_) {
    cut_locked();
    return base::fail(recording_power_is_off());
  }
  return {};
}

base::Status RecordingFileSystem::restore_after_cut() {
  Image image;
  {
    std::lock_guard lock(mu_);
    if (!image_) return base::fail(io_error_from_errno(EINVAL, "restore without a power cut"));
    image = *image_;
  }
  for (const auto& [dir, files] : image) {
    if (auto s = base_.create_directories(dir); !s) return s;
    for (const auto& [name, ino] : entries_now(dir)) {
      (void)ino;
      if (auto s = base_.remove(fs::path(dir) / name); !s) return base::fail(s.error());
    }
    for (const auto& [name, bytes] : files) {
      auto fd = base_.open(fs::path(dir) / name, FileOpenMode::CreateTruncate);
      if (!fd) return base::fail(fd.error());
      base::Status written = base_.append(*fd, fs::path(dir) / name, bytes);
      base_.close(*fd);
      if (!written) return written;
    }
  }
  return start(root_);
}

base::Result<int> RecordingFileSystem::open(const fs::path& path, FileOpenMode mode) {
  std::lock_guard lock(mu_);
  const bool creates = file_open_mode_creates(mode);
  if (creates) {
    if (auto s = step_locked(); !s) return base::fail(s.error());
  }
  const bool existed = creates && base_.exists(path);
  auto fd = base_.open(path, mode);
  if (!fd) return fd;
  if (auto ino = recording_inode_of_fd(*fd)) {
    // A new file may reuse the inode number of one that a durable entry still
    // names: it is a new identity, and it starts empty.
    if (creates && !existed) identities_.erase(*ino);
    fds_[*fd] = identity_of(*ino);
  }
  return fd;
}

void RecordingFileSystem::close(int fd) {
  std::lock_guard lock(mu_);
  fds_.erase(fd);
  base_.close(fd);
}

base::Status RecordingFileSystem::append(int fd, const fs::path& path, std::string_view data) {
  std::lock_guard lock(mu_);
  if (auto s = step_locked(); !s) return s;
  return base_.append(fd, path, data);
}

base::Status RecordingFileSystem::write_at(int fd, const fs::path& path, std::uint64_t offset, std::string_view data) {
  std::lock_guard lock(mu_);
  if (auto s = step_locked(); !s) return s;
  return base_.write_at(fd, path, offset, data);
}

base::Result<std::size_t> RecordingFileSystem::read_at(int fd, const fs::path& path, std::uint64_t offset, char* out,
                                                       std::size_t len) {
  return base_.read_at(fd, path, offset, out, len);
}

base::Result<std::uint64_t> RecordingFileSystem::size(int fd, const fs::path& path) { return base_.size(fd, path); }

base::Status RecordingFileSystem::truncate(int fd, const fs::path& path, std::uint64_t len) {
  std::lock_guard lock(mu_);
  if (auto s = step_locked(); !s) return s;
  return base_.truncate(fd, path, len);
}

base::Status RecordingFileSystem::sync(int fd, const fs::path& path, bool data_only) {
  std::lock_guard lock(mu_);
  if (auto s = step_locked(); !s) return s;
  // The record decides what survives a cut; the real disk need not be flushed.
  (void)path;
  (void)data_only;
  auto ino = fds_.find(fd);
  if (ino != fds_.end()) {
    if (auto bytes = read_whole(fmt::format("/proc/self/fd/{}", fd))) synced_[ino->second] = std::move(*bytes);
  }
  return {};
}

base::Result<int> RecordingFileSystem::duplicate(int fd, const fs::path& path) {
  std::lock_guard lock(mu_);
  auto dup = base_.duplicate(fd, path);
  if (!dup) return dup;
  if (auto ino = fds_.find(fd); ino != fds_.end()) fds_[*dup] = ino->second;
  return dup;
}

base::Status RecordingFileSystem::rename(const fs::path& from, const fs::path& to) {
  std::lock_guard lock(mu_);
  if (auto s = step_locked(); !s) return s;
  return base_.rename(from, to);
}

base::Result<bool> RecordingFileSystem::remove(const fs::path& path) {
  std::lock_guard lock(mu_);
  if (auto s = step_locked(); !s) return base::fail(s.error());
  return base_.remove(path);
}

base::Result<std::vector<std::string>> RecordingFileSystem::list(const fs::path& dir) { return base_.list(dir); }

base::Status RecordingFileSystem::sync_directory(const fs::path& dir) {
  std::lock_guard lock(mu_);
  if (auto s = step_locked(); !s) return s;
  durable_dirs_[dir.lexically_normal().string()] = entries_now(dir);
  return {};
}

base::Status RecordingFileSystem::create_directories(const fs::path& dir) {
  std::lock_guard lock(mu_);
  if (base_.exists(dir)) return {};
  if (auto s = step_locked(); !s) return s;
  return base_.create_directories(dir);
}

bool RecordingFileSystem::exists(const fs::path& path) { return base_.exists(path); }

}  // namespace quorvyn::platform
