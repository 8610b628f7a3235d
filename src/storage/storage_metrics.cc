#include "storage/storage_metrics.h"

#include <algorithm>

namespace quorvyn::storage {

std::string_view index_snapshot_state_text(IndexSnapshotState s) noexcept {
  switch (s) {
    case IndexSnapshotState::AbsentOrInvalid:
      return "absent-or-invalid";
    case IndexSnapshotState::PresentAndCurrent:
      return "present-and-current";
    case IndexSnapshotState::PresentAndUsable:
      return "present-and-usable";
    case IndexSnapshotState::PresentButStale:
      return "present-but-stale";
  }
  return "absent-or-invalid";
}

IndexSnapshotState index_snapshot_state(const std::optional<SnapshotPosition>& snap,
                                        const std::vector<std::uint64_t>& m, std::uint64_t a, std::uint64_t n) {
  if (!snap) return IndexSnapshotState::AbsentOrInvalid;
  const auto& s = snap->segments;
  if (s == m && snap->segment == a && snap->offset == n) return IndexSnapshotState::PresentAndCurrent;
  if (!s.empty() && snap->segment == s.back() && m.size() >= s.size()) {
    if (!std::equal(s.begin(), s.end(), m.begin())) return IndexSnapshotState::PresentButStale;
    if (snap->segment != a) return IndexSnapshotState::PresentAndUsable;
    return n < snap->offset ? IndexSnapshotState::PresentButStale : IndexSnapshotState::PresentAndUsable;
  }
  return IndexSnapshotState::PresentButStale;
}

std::uint64_t AppendLogEngine::live_index_keys() const {
  std::lock_guard lock(mu_);
  return index_.size();
}

std::uint64_t AppendLogEngine::index_memory_bytes() const {
  std::lock_guard lock(mu_);
  return index_memory_;
}

std::uint64_t AppendLogEngine::index_key_bytes() const {
  std::lock_guard lock(mu_);
  return index_key_bytes_;
}

std::uint64_t AppendLogEngine::locator_cache_entries() {
  std::lock_guard lock(locator_cache_mu_);
  return locator_cache_->len();
}

std::uint64_t storage_live_index_keys(const AppendLogEngine& engine) { return engine.live_index_keys(); }
std::uint64_t storage_index_memory_bytes(const AppendLogEngine& engine) { return engine.index_memory_bytes(); }
std::uint64_t storage_locator_cache_entries(AppendLogEngine& engine) { return engine.locator_cache_entries(); }

IndexSnapshotState storage_index_state_label(const AppendLogEngine& engine) { return engine.index_snapshot_label(); }

std::uint64_t storage_index_memory_estimate(const ResidentIndex& index) {
  std::uint64_t total = 0;
  for (const auto& [k, e] : index) total += storage_index_charge(k.size(), e.value_len);
  return total;
}

std::uint64_t storage_index_key_bytes(const ResidentIndex& index) {
  std::uint64_t total = 0;
  for (const auto& [k, e] : index) total += storage_index_key_charge(k.size());
  return total;
}

}  // namespace quorvyn::storage
