#include "core/pipeline/cross_model_registry.h"

#include "platform/clock.h"
#include "platform/thread.h"

namespace quorvyn::core {

base::Result<std::uint64_t> CrossModelRegistry::begin(RequestFootprint objects) {
  std::uint64_t id = 0;
  {
    std::lock_guard lock(mu_);
    if (conflicts_locked(objects)) {
      return base::fail(
          base::EngineError::invalid_request("another cross-model transaction holds objects this one touches; retry"));
    }
    id = next_id_++;
    active_.emplace(id, std::move(objects));
  }
  changed();
  return id;
}

void CrossModelRegistry::end(std::uint64_t txn) {
  {
    std::lock_guard lock(mu_);
    if (active_.erase(txn) == 0) return;
  }
  changed();
}

bool CrossModelRegistry::any_active() const {
  std::lock_guard lock(mu_);
  return !active_.empty();
}

bool CrossModelRegistry::conflicts(const RequestFootprint& footprint) const {
  std::lock_guard lock(mu_);
  return conflicts_locked(footprint);
}

bool CrossModelRegistry::conflicts_locked(const RequestFootprint& footprint) const {
  for (const auto& [id, held] : active_) {
    if (pipeline_footprints_meet(held, footprint)) return true;
  }
  return false;
}

void CrossModelRegistry::changed() {
  changes_.fetch_add(1, std::memory_order_acq_rel);
  platform::wake_all(changes_);
}

bool CrossModelRegistry::wait_until_clear(const RequestFootprint& footprint, std::uint64_t timeout_ms) const {
  std::uint64_t deadline = platform::monotonic_ms() + timeout_ms;
  for (;;) {
    // Read the counter before checking, so a change between the check and the
    // sleep ends the sleep at once.
    std::uint32_t seen = changes_.load(std::memory_order_acquire);
    if (!conflicts(footprint)) return true;
    std::uint64_t now = platform::monotonic_ms();
    if (now >= deadline) return false;
    platform::wait_on_address(changes_, seen, deadline - now);
  }
}

CrossModelRegistry& cross_model_registry() {
  static CrossModelRegistry registry;
  return registry;
}

}  // namespace quorvyn::core
