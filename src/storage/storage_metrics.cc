#include "storage/storage_metrics.h"

#include <algorithm>

namespace quorvyn::storage {

std::string_view index_snapshot_label_text(IndexSnapshotLabel s) noexcept {
  switch (s) {
    case IndexSnapshotLabel::AbsentOrInvalid:
      return "absent-or-invalid";
    case IndexSnapshotLabel::PresentAndCurrent:
      return "present-and-current";
    case IndexSnapshotLabel::PresentAndUsable:
      return "present-and-usable";
    case IndexSnapshotLabel::PresentButStale:
      return "present-but-stale";
  }
  return "absent-or-invalid";
}

IndexSnapshotLabel index_snapshot_label_of(const std::optional<SnapshotPosition>& snap,
                                        const std::vector<std::uint64_t>& m, std::uint64_t a, std::uint64_t n) {
  if (!snap) return IndexSnapshotLabel::AbsentOrInvalid;
  const auto& s = snap->segments;
  if (s == m && snap->segment == a && snap->offset == n) return IndexSnapshotLabel::PresentAndCurrent;
  if (!s.empty() && snap->segment == s.back() && m.size() >= s.size()) {
    if (!std::equal(s.begin(), s.end(), m.begin())) return IndexSnapshotLabel::PresentButStale;
    if (snap->segment != a) return IndexSnapshotLabel::PresentAndUsable;
    return n < snap->offset ? IndexSnapshotLabel::PresentButStale : IndexSnapshotLabel::PresentAndUsable;
  }
  return IndexSnapshotLabel::PresentButStale;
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

IndexSnapshotLabel storage_index_state_label(const AppendLogEngine& engine) { return engine.index_snapshot_label(); }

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
