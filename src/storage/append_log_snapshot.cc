// Index snapshots written by the engine (periodically and at close).
#include <cstdio>

#include <fmt/format.h>

#include "storage/append_log.h"
#include "storage/storage_metrics.h"

namespace quorvyn::storage {

core::Status AppendLogEngine::write_index_snapshot_locked() {
  return core::fail(core::EngineError::not_implemented("index snapshots are not available in this build"));
}

IndexSnapshotLabel AppendLogEngine::index_snapshot_label() const {
  std::lock_guard lock(mu_);
  return index_snapshot_label_of(std::nullopt, manifest_.segments, active_id_, active_len_);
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
}

}  // namespace quorvyn::storage
