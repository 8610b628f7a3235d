#include "storage/lock.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include <fmt/format.h>

#include "platform/thread.h"

namespace quorvyn::storage {

namespace {

namespace fs = std::filesystem;

std::string lock_trim(std::string_view s) {
  const char* ws = " \t\r\n\v\f";
  auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(ws);
  return std::string(s.substr(b, e - b + 1));
}

template <typename T>
std::optional<T> lock_parse_unsigned(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  T v{};
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || p != s.data() + s.size()) return std::nullopt;
  return v;
}

struct LockOwnerRecord {
  std::optional<std::uint32_t> pid;
  std::optional<std::string> boot;
  std::optional<std::uint64_t> start;
  std::optional<std::string> pidns;
  std::optional<std::string> oslock;
};

LockOwnerRecord lock_parse_record(std::string_view text) {
  LockOwnerRecord r;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto value_of = [&](std::string_view key) -> std::optional<std::string> {
      if (line.substr(0, key.size()) != key) return std::nullopt;
      return lock_trim(line.substr(key.size()));
    };
    if (auto v = value_of("pid=")) {
      r.pid = lock_parse_unsigned<std::uint32_t>(*v);
    } else if (auto v = value_of("boot=")) {
      r.boot = *v;
    } else if (auto v = value_of("start=")) {
      r.start = lock_parse_unsigned<std::uint64_t>(*v);
    } else if (auto v = value_of("pidns=")) {
      r.pidns = *v;
    } else if (auto v = value_of("oslock=")) {
      r.oslock = *v;
    }
  }
  return r;
}

// The diagnosis of a readable record; `gone` is set when the owner is provably dead.
std::string lock_diagnose_record(const LockOwnerRecord& r, bool& gone) {
  gone = false;
  if (r.boot) {
    auto current = lock_boot_id();
    if (current && *current != *r.boot) {
      gone = true;
      return fmt::format("written before the last reboot (boot {} != {})", *r.boot, *current);
    }
  }
  if (!r.pid) {
    return "owner unknown: the lock file records no pid (written by an older version, or truncated). If you have "
           "confirmed no quorvyn process is using this directory, delete the lock file by hand";
  }
  std::uint32_t pid = *r.pid;
  if (r.pidns) {
    auto current = lock_pid_namespace();
    if (!current || *current != *r.pidns) {
      return fmt::format(
          "written by pid {} in a different PID namespace ({}), typically another container or a previous run of "
          "this one. Its liveness cannot be checked from here, so the directory is treated as in use. Confirm nothing "
          "is serving this directory (`docker ps`), then delete the lock file by hand",
          pid, *r.pidns);
    }
  }
  std::error_code ec;
  if (fs::is_directory("/proc", ec) && !fs::exists(fmt::format("/proc/{}", pid), ec)) {
    gone = true;
    return fmt::format("owner pid {} is no longer running", pid);
  }
  if (r.start) {
    auto current = lock_process_start(pid);
    if (current && *current != *r.start) {
      gone = true;
      return fmt::format(
          "pid {} exists but started at a different time ({} != the recorded {}), so it is a different process — the "
          "lock's owner is gone",
          pid, *current, *r.start);
    }
  }
  if (!r.pidns && !r.start && pid == platform::process_id() && lock_process_start(pid)) {
    return fmt::format(
        "the lock names pid {}, which is this very process — so it was written by an earlier run (an older version, "
        "killed before it could clean up) that happened to share the pid. It records no start time or namespace, so "
        "that cannot be proven from here. Confirm nothing else is serving this directory, then delete the lock file "
        "by hand",
        pid);
  }
  return fmt::format("held by live process pid {0} — stop it first (`kill {0}`)", pid);
}

// /proc files report a size of 0, so read them to the end instead of by size.
std::optional<std::string> lock_read_proc_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return out;
}

}  // namespace

DirLock& DirLock::operator=(DirLock&& o) noexcept {
  if (this != &o) {
    release();
    armed_ = o.armed_;
    file_ = std::move(o.file_);
    dir_ = std::move(o.dir_);
    o.armed_ = false;
  }
  return *this;
}

void DirLock::release() {
  if (!armed_) return;
  armed_ = false;
  file_.close();  // closing the last descriptor drops the flock
}

std::optional<std::string> lock_boot_id() {
  auto text = lock_read_proc_file("/proc/sys/kernel/random/boot_id");
  if (!text) return std::nullopt;
  std::string id = lock_trim(*text);
  if (id.empty()) return std::nullopt;
  return id;
}

std::optional<std::uint64_t> lock_process_start(std::uint32_t pid) {
  auto text = lock_read_proc_file(fmt::format("/proc/{}/stat", pid));
  if (!text) return std::nullopt;
  auto close = text->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::string_view rest = std::string_view(*text).substr(close + 1);
  int index = 0;
  while (!rest.empty()) {
    auto b = rest.find_first_not_of(" \t\n");
    if (b == std::string_view::npos) break;
    rest.remove_prefix(b);
    auto e = rest.find_first_of(" \t\n");
    std::string_view field = rest.substr(0, e);
    if (++index == 20) return lock_parse_unsigned<std::uint64_t>(field);
    rest = e == std::string_view::npos ? std::string_view{} : rest.substr(e);
  }
  return std::nullopt;
}

std::optional<std::string> lock_pid_namespace() {
  std::error_code ec;
  auto target = fs::read_symlink("/proc/self/ns/pid", ec);
  if (ec) return std::nullopt;
  return target.string();
}

std::string dir_lock_owner_record() {
  std::uint32_t pid = platform::process_id();
  std::string out = fmt::format("pid={}\noslock={}\n", pid, "flock");
  if (auto boot = lock_boot_id()) out += fmt::format("boot={}\n", *boot);
  if (auto start = lock_process_start(pid)) out += fmt::format("start={}\n", *start);
  if (auto ns = lock_pid_namespace()) out += fmt::format("pidns={}\n", *ns);
  return out;
}

std::string dir_lock_diagnose(const fs::path& lock_path) {
  std::error_code ec;
  if (!fs::exists(lock_path, ec)) return "the lock file is gone but the directory could not be opened";
  auto text = platform::read_file(lock_path);
  if (!text) {
    int code = text.error().io_code().value();
    if (code == EACCES || code == EPERM) {
      return fmt::format(
          "held by a live quorvyn process: the lock file is open exclusively by its owner, so its record cannot be "
          "read ({}). Stop that process first; do not delete the lock file",
          text.error().message());
    }
    return fmt::format(
        "owner unknown: the lock file could not be read ({}), so the directory is treated as in use. Confirm no "
        "quorvyn process is using it before doing anything to the lock file",
        text.error().message());
  }
  bool gone = false;
  std::string diagnosis = lock_diagnose_record(lock_parse_record(*text), gone);
  if (gone) {
    return fmt::format(
        "the recorded owner appears gone ({}), but the lock could not be reclaimed — another process is racing for "
        "this directory",
        diagnosis);
  }
  return diagnosis;
}

base::Result<DirLock> dir_lock_acquire(const fs::path& dir, int attempts) {
  fs::path lock_path = dir / "lock";
  std::string last_error = "lock not attempted";
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Never truncate before the flock is ours: the record belongs to the holder.
    auto file = platform::File::open(lock_path, platform::File::Mode::CreateReadWrite);
    if (!file) {
      last_error = file.error().message();
      continue;
    }
    auto locked = file->try_lock_exclusive();
    if (!locked) {
      last_error = locked.error().message();
      continue;
    }
    if (!*locked) {
      last_error = std::error_code(EWOULDBLOCK, std::generic_category()).message();
      continue;
    }
    // The record is for diagnosis only; the flock is the lock.
    std::string record = dir_lock_owner_record();
    if (file->truncate(0)) (void)file->write_at(0, record);
    return DirLock(std::move(*file), dir);
  }
  return base::fail(base::EngineError::storage(fmt::format(
      "storage already open (lock at `{}`): {}. {}. See docs/support/TROUBLESHOOTING.md#storage-lock-issues",
      lock_path.string(), dir_lock_diagnose(lock_path), last_error)));
}

}  // namespace quorvyn::storage
