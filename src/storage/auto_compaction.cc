// The body of the maintenance thread.
#include <cstdio>

#include "storage/append_log.h"
#include "storage/compaction.h"
#include "storage/maintenance.h"

namespace quorvyn::storage {

namespace {

// The wait: whole milliseconds, a fraction counting as one; none when too long
// for a 32-bit millisecond count.
std::optional<std::chrono::milliseconds> auto_compaction_wait(std::chrono::nanoseconds interval) {
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(interval);
  if (ms.count() >= 0xFFFFFFFFll) return std::nullopt;
  return ms;
}

}  // namespace

void storage_compaction_worker(std::weak_ptr<AppendLogEngine> weak, std::shared_ptr<MaintenanceSignal> signal,
                               MaintenanceConfig config) {
  auto wait = auto_compaction_wait(config.interval);
  std::unique_lock lock(signal->mu);
  while (true) {
    if (!signal->stop) {
      if (wait) {
        signal->cv.wait_for(lock, *wait);
      } else {
        signal->cv.wait(lock);
      }
    }
    bool stop = signal->stop;
    lock.unlock();
    if (stop) return;
    {
      std::shared_ptr<AppendLogEngine> engine = weak.lock();
      if (!engine || engine->is_closed()) return;
      if (auto report = storage_auto_compaction_pass(*engine, config)) {
        std::fprintf(
            stderr, "%s",
            storage_compaction_pass_line(report->segments_compacted, report->bytes_before, report->bytes_written,
                                         report->records_rewritten, engine->last_auto_pass_ms())
                .c_str());
      }
    }
    lock.lock();
  }
}

}  // namespace quorvyn::storage
