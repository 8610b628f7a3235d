#include "storage/storage_metrics.h"

namespace quorvyn::storage {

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
