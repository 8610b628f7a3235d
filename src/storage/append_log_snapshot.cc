// Index snapshots written by the engine (periodically and at close).
#include <cstdio>

#include <fmt/format.h>

#include "storage/append_log.h"
#include "storage/index_snapshot.h"
#include "storage/partition_index.h"
#include "storage/storage_metrics.h"

namespace quorvyn::storage {

base::Status AppendLogEngine::write_index_snapshot_locked() {
  return storage_index_snapshot_write(dir_, recovery_.unknown_ops, recovery_.checksum_failures,
                                      recovery_.unknown_version_frames, manifest_.segments, active_id_, active_len_,
                                      index_);
}

void AppendLogEngine::remove_index_files_locked() {
  storage_index_snapshot_remove(dir_);
  if (partition_in_use_) storage_partition_index_remove(dir_);
}

IndexSnapshotState AppendLogEngine::index_snapshot_label() const {
  std::lock_guard lock(mu_);
  return storage_index_snapshot_classify(storage_index_snapshot_read(dir_), manifest_.segments, active_id_,
                                         active_len_);
}

void AppendLogEngine::on_close_locked() {
  if (options_.index_snapshot_enabled && !keys_off_heap()) {
    if (auto s = write_index_snapshot_locked(); !s) {
      std::fprintf(
          stderr, "%s",
          fmt::format("[storage] index snapshot write failed (will scan on next open): {}\n", s.error().message())
              .c_str());
    }
  }
  if (partition_in_use_) {
    if (auto built = build_partition_index_locked(); !built) {
      std::fprintf(
          stderr, "%s",
          fmt::format("[storage] index partition build failed on close: {}\n", built.error().message()).c_str());
    }
  }
}

}  // namespace quorvyn::storage
