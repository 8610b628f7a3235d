#include "storage/maintenance.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/fs.h"
#include "storage/append_log.h"
#include "test_util/temp_dir.h"

namespace quorvyn::storage {
namespace {

// Whether a thread of this process carries the maintenance thread's name
// (Linux keeps its first 15 bytes).
bool maintenance_thread_running() {
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream in(task.path() / "comm");
    std::string name;
    std::getline(in, name);
    if (name == "quorvyn-storage") return true;
  }
  return false;
}

bool maintenance_wait_for(bool running) {
  for (int i = 0; i < 500; ++i) {
    if (maintenance_thread_running() == running) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

TEST(MaintenanceTest, ThreadStartsOnlyWhenSpawnedAndCloseEndsIt) {
  test_util::TempDir tmp;
  auto o = storage_open_options_default(tmp.path());
  o.fsync = false;
  auto e = *storage_open_append_log(o);
  EXPECT_FALSE(maintenance_thread_running());
  MaintenanceConfig cfg;
  cfg.interval = std::chrono::hours(1);
  storage_spawn_maintenance(e, cfg);
  ASSERT_TRUE(maintenance_wait_for(true));
  ASSERT_TRUE(e->close());  // wakes the waiting thread at once
  EXPECT_TRUE(maintenance_wait_for(false));
}

TEST(MaintenanceTest, WorkerEndsWhenEngineIsDroppedAndPassesRun) {
  test_util::TempDir tmp;
  auto o = storage_open_options_default(tmp.path());
  o.fsync = false;
  o.segment_max_bytes = 300;
  auto e = *storage_open_append_log(o);
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(e->put(StorageKey{"db", DataModel::CacheEntry, "n", "k"}, StorageValue{std::string(100, 'x'), 1, {}}));
  }
  std::size_t segments = e->manifest_copy().segments.size();
  ASSERT_GT(segments, 3u);
  MaintenanceConfig cfg;
  cfg.interval = std::chrono::milliseconds(2);
  cfg.min_bytes = 0;
  cfg.min_percent = 0;
  cfg.budget_bytes = 1 << 20;
  auto signal = e->maintenance_signal();
  std::thread worker(storage_compaction_worker, std::weak_ptr<AppendLogEngine>(e), signal, cfg);
  for (int i = 0; i < 500 && e->manifest_copy().segments.size() > 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_LE(e->manifest_copy().segments.size(), 2u);
  EXPECT_EQ((*e->get(StorageKey{"db", DataModel::CacheEntry, "n", "k"}))->payload, std::string(100, 'x'));
  e.reset();  // the worker holds only a weak reference and leaves at its next wake-up
  worker.join();
}

}  // namespace
}  // namespace quorvyn::storage
