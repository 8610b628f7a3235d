// A FileSystem for power-loss tests. It passes every call but the syncs through
// to another file system (the real one by default) and records, below the
// component under test, what a sync made durable: the contents of each file as of its last
// sync, and the entries of each directory as of its last directory sync.
//
// A simulated power cut fixes the disk image a machine would come back with:
// every directory holds the entries it had at its last sync (or at start), each
// file the bytes of its last sync. In `TornAppends` mode a file that only grew
// since may also keep a random prefix of the unsynced bytes, or the same length
// of zeros (the size reached the disk, the data did not). From the cut on, every
// changing call fails with EIO, as on a machine that has stopped. Once the
// component's handles are closed, restore_after_cut() writes the image onto the
// real tree, and the component can be opened again to see what survived.
//
// Only the tree under the root given to start() is imaged. Thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include "platform/file_system.h"

namespace quorvyn::platform {

enum class PowerCutMode : std::uint8_t {
  SyncedOnly,   // exactly what was synced
  TornAppends,  // plus, per grown file, a random prefix of its unsynced appends or zeros
};

class RecordingFileSystem final : public FileSystem {
 public:
  explicit RecordingFileSystem(FileSystem& base = posix_file_system());

  // Takes the tree under `root` as it is now as durable and clears any cut.
  base::Status start(const fs::path& root);
  // Changing calls (create, write, truncate, sync, rename, remove, directory
  // sync, mkdir) seen since start().
  std::uint64_t operations() const;
  // The power fails at the `n`-th changing call from now (1: the next one),
  // before that call takes effect.
  void cut_at(std::uint64_t n, PowerCutMode mode, std::uint64_t seed);
  // The power fails now.
  void cut_now(PowerCutMode mode, std::uint64_t seed);
  bool cut_happened() const;
  // Replaces the tree under the root with the cut's image (close every handle
  // of the component first), then start()s again from it.
  base::Status restore_after_cut();

  base::Result<int> open(const fs::path& path, FileOpenMode mode) override;
  void close(int fd) override;
  base::Status append(int fd, const fs::path& path, std::string_view data) override;
  base::Status write_at(int fd, const fs::path& path, std::uint64_t offset, std::string_view data) override;
  base::Result<std::size_t> read_at(int fd, const fs::path& path, std::uint64_t offset, char* out,
                                    std::size_t len) override;
  base::Result<std::uint64_t> size(int fd, const fs::path& path) override;
  base::Status truncate(int fd, const fs::path& path, std::uint64_t len) override;
  base::Status sync(int fd, const fs::path& path, bool data_only) override;
  base::Result<int> duplicate(int fd, const fs::path& path) override;
  base::Status rename(const fs::path& from, const fs::path& to) override;
  base::Result<bool> remove(const fs::path& path) override;
  base::Result<std::vector<std::string>> list(const fs::path& dir) override;
  base::Status sync_directory(const fs::path& dir) override;
  base::Status create_directories(const fs::path& dir) override;
  bool exists(const fs::path& path) override;

 private:
  // A file's identity: its inode number, renewed when a new file reuses it.
  using Inode = std::uint64_t;
  using Entries = std::map<std::string, Inode>;                             // regular files of one directory
  using Image = std::map<std::string, std::map<std::string, std::string>>;  // dir -> name -> bytes

  // Counts a changing call; EIO once the power has failed. Lock held.
  base::Status step_locked();
  void cut_locked();
  Entries entries_now(const fs::path& dir);
  Inode identity_of(std::uint64_t inode_number);
  std::optional<std::string> contents_now(Inode inode);
  std::optional<std::string> read_whole(const fs::path& path) const;

  FileSystem& base_;
  mutable std::mutex mu_;
  fs::path root_;
  std::uint64_t operations_ = 0;
  std::optional<std::uint64_t> cut_at_;
  PowerCutMode mode_ = PowerCutMode::SyncedOnly;
  std::mt19937_64 rng_;
  std::map<std::uint64_t, Inode> identities_;  // inode number -> identity
  Inode next_identity_ = 1;
  std::map<int, Inode> fds_;
  std::map<Inode, std::string> synced_;          // contents at the last sync (or start)
  std::map<std::string, Entries> durable_dirs_;  // entries at the last directory sync (or start)
  std::optional<Image> image_;
};

}  // namespace quorvyn::platform
