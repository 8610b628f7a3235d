// The process-wide set of active cross-model transactions and the
// (database, object) pairs each holds. The cross-model transaction handler
// takes and releases objects here; the pipeline entry keeps requests out of
// held objects. Every take and release bumps a change counter and wakes all
// waiters, so a waiting request sleeps instead of polling.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

#include "base/error.h"
#include "core/touched_objects.h"

namespace quorvyn::core {

class CrossModelRegistry {
 public:
  // Takes the objects for a new transaction, or refuses with "another
  // cross-model transaction holds objects this one touches; retry" when one
  // of them is held.
  base::Result<std::uint64_t> begin(RequestFootprint objects);
  // Releases a transaction's objects; unknown ids are ignored.
  void end(std::uint64_t txn);

  bool any_active() const;
  bool conflicts(const RequestFootprint& footprint) const;
  // Sleeps on the change counter until no active transaction holds an object
  // of the footprint; false when `timeout_ms` passes with a conflict left.
  bool wait_until_clear(const RequestFootprint& footprint, std::uint64_t timeout_ms) const;

 private:
  bool conflicts_locked(const RequestFootprint& footprint) const;
  void changed();

  mutable std::mutex mu_;
  std::map<std::uint64_t, RequestFootprint> active_;
  std::uint64_t next_id_ = 1;
  std::atomic<std::uint32_t> changes_{0};
};

CrossModelRegistry& cross_model_registry();

}  // namespace quorvyn::core
