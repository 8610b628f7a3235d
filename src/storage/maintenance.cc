#include "storage/maintenance.h"

#include <cstdio>
#include <thread>

#include <fmt/format.h>

#include "log/log.h"
#include "platform/thread.h"
#include "storage/append_log.h"
#include "storage/compaction.h"

namespace quorvyn::storage {

void storage_maintenance_stop(MaintenanceSignal& signal) {
  {
    std::lock_guard lock(signal.mu);
    signal.stop = true;
  }
  signal.cv.notify_all();
}

void storage_spawn_maintenance(const std::shared_ptr<AppendLogEngine>& engine, MaintenanceConfig config) {
  if (config.interval < std::chrono::seconds(1)) config.interval = std::chrono::seconds(1);
  try {
    std::thread worker(
        [weak = std::weak_ptr<AppendLogEngine>(engine), signal = engine->maintenance_signal(), config]() mutable {
          platform::set_current_thread_name("quorvyn-storage-maintenance");
          storage_compaction_worker(std::move(weak), std::move(signal), config);
        });
    worker.detach();
  } catch (const std::exception& e) {
    // The engine serves without automatic compaction; say so, since space is
    // then reclaimed only by an explicit compaction.
    log::pipeline_log_warn("storage",
                           fmt::format("automatic compaction is off: its thread could not start ({})", e.what()));
  }
}

bool storage_auto_compaction_due(std::uint64_t total, std::uint64_t live, const MaintenanceConfig& config) {
  std::uint64_t reclaimable = live > total ? 0 : total - live;
  std::uint64_t percent =
      total == 0 ? 0 : static_cast<std::uint64_t>(static_cast<unsigned __int128>(reclaimable) * 100 / total);
  return reclaimable >= config.min_bytes && percent >= config.min_percent;
}

std::string storage_compaction_pass_line(std::uint64_t segments, std::uint64_t bytes_before,
                                         std::uint64_t bytes_written, std::uint64_t records, std::uint64_t lock_ms) {
  std::uint64_t reclaimed = bytes_written > bytes_before ? 0 : bytes_before - bytes_written;
  return fmt::format(
      "[storage] compacted {} sealed segment(s): {:.1f} MiB reclaimed, {} live record(s) rewritten, engine lock held "
      "{} "
      "ms\n",
      segments, static_cast<double>(reclaimed) / 1048576.0, records, lock_ms);
}

std::optional<BoundedCompactionReport> storage_auto_compaction_pass(AppendLogEngine& engine,
                                                                    const MaintenanceConfig& config) {
  SpaceReport space = storage_measure_compaction_space(engine);
  if (!space.disk_live) return std::nullopt;
  if (!storage_auto_compaction_due(space.disk_segments, *space.disk_live, config)) return std::nullopt;
  auto started = std::chrono::steady_clock::now();
  auto report = compact_bounded(engine, config.budget_bytes);
  auto held = std::chrono::steady_clock::now() - started;
  engine.set_last_auto_pass_ms(static_cast<std::uint64_t>(
      std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(held).count())));
  if (!report) {
    std::fprintf(stderr, "%s",
                 fmt::format("[storage] automatic compaction pass failed: {}\n", report.error().message()).c_str());
    return std::nullopt;
  }
  if (report->outcome == BoundedCompactionReport::Outcome::NothingToDo) return std::nullopt;
  return std::move(*report);
}

}  // namespace quorvyn::storage
