// The storage maintenance thread "quorvyn-storage-maintenance": one per engine,
// started by the engine start-up when automatic compaction is enabled. It wakes
// every interval, measures reclaimable space and runs one bounded compaction
// pass when the thresholds are met. It holds only a weak engine reference
// between passes, so it never keeps an engine alive; close() stops it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace quorvyn::storage {

class AppendLogEngine;
struct BoundedCompactionReport;

// Shared between the engine and its thread.
struct MaintenanceSignal {
  std::mutex mu;
  std::condition_variable cv;
  bool stop = false;
};

struct MaintenanceConfig {
  std::chrono::nanoseconds interval = std::chrono::seconds(300);  // raised to at least 1 s at spawn
  std::uint64_t min_bytes = 268435456;
  std::uint64_t budget_bytes = 67108864;
  std::uint32_t min_percent = 50;
};

// Starts the thread. A thread that cannot be created is dropped silently.
void storage_spawn_maintenance(const std::shared_ptr<AppendLogEngine>& engine, MaintenanceConfig config);

// Sets the stop flag and wakes the thread; does not wait for it.
void storage_maintenance_stop(MaintenanceSignal& signal);

// The thread body: waits `interval` (or until stopped), then runs a pass, until
// stopped, the engine is gone or closed. Runs on the calling thread.
void storage_compaction_worker(std::weak_ptr<AppendLogEngine> engine, std::shared_ptr<MaintenanceSignal> signal,
                               MaintenanceConfig config);

// One automatic pass: measures, and runs a bounded pass of budget_bytes when
// reclaimable >= min_bytes and percent >= min_percent. Returns the report when
// something was compacted; prints and swallows a failure.
std::optional<BoundedCompactionReport> storage_auto_compaction_pass(AppendLogEngine& engine,
                                                                    const MaintenanceConfig& config);

// Whether the automatic pass should run for a measured total and live size.
bool storage_auto_compaction_due(std::uint64_t total, std::uint64_t live, const MaintenanceConfig& config);

// The report line of one pass.
std::string storage_compaction_pass_line(std::uint64_t segments, std::uint64_t bytes_before,
                                         std::uint64_t bytes_written, std::uint64_t records, std::uint64_t lock_ms);

}  // namespace quorvyn::storage
