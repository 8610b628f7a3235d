// The data-directory lock: one process (and one open store) per data directory.
//
// The lock is an flock on the file "lock" in the data directory, held for the
// life of the open handle and dropped by the kernel when the process dies, so a
// directory whose owner was killed opens normally. The file is opened without
// truncating and only rewritten once the flock is ours, so a contender never
// wipes the owner's record; it is never unlinked, because unlinking a locked path
// would let a third process lock a fresh inode while the owner still runs.
//
// The owner record ("pid=..\noslock=..\nboot=..\nstart=..\npidns=..\n") is for
// diagnosis only: when the lock cannot be taken, the refusal explains who holds
// the directory and what to do.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "base/error.h"
#include "platform/fs.h"

namespace quorvyn::storage {

// The guard of a taken lock. Dropping an armed guard releases the lock.
class DirLock {
 public:
  DirLock() = default;
  DirLock(platform::File file, std::filesystem::path dir)
      : armed_(true), file_(std::move(file)), dir_(std::move(dir)) {}
  DirLock(DirLock&& o) noexcept : armed_(o.armed_), file_(std::move(o.file_)), dir_(std::move(o.dir_)) {
    o.armed_ = false;
  }
  DirLock& operator=(DirLock&& o) noexcept;
  ~DirLock() { release(); }

  bool armed() const noexcept { return armed_; }
  const std::filesystem::path& dir() const noexcept { return dir_; }
  // Drops the lock (closes the handle); a second call does nothing.
  void release();

 private:
  bool armed_ = false;
  platform::File file_;
  std::filesystem::path dir_;
};

// Takes the lock of an existing data directory: up to `attempts` tries, 100 ms
// apart. Failure is EngineError::Storage "storage already open (lock at `{path}`):
// {diagnosis}. {last error}. See docs/support/TROUBLESHOOTING.md#storage-lock-issues".
base::Result<DirLock> dir_lock_acquire(const std::filesystem::path& dir, int attempts = 10);

// Explains who holds the lock file at `lock_path` (the diagnosis part of the refusal).
std::string dir_lock_diagnose(const std::filesystem::path& lock_path);

// The owner record this process writes.
std::string dir_lock_owner_record();

// Process-table readers; absent on any read or parse failure.
std::optional<std::string> lock_boot_id();
std::optional<std::uint64_t> lock_process_start(std::uint32_t pid);
std::optional<std::string> lock_pid_namespace();

}  // namespace quorvyn::storage
