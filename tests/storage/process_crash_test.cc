// Process-crash atomicity: kills a writer process at random moments and checks
// that every write it had acknowledged survives, intact, in the reopened
// directory, and that no frame is half-applied. A SIGKILL leaves the page cache
// in place, so this shows what a crashed process leaves behind, not what a
// power cut does: it would pass with fsync off. The power-loss test is the
// durability proof. The normal run is a few rounds; set QUORVYN_CRASH_ROUNDS
// for a longer soak.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <set>

#include "storage/append_log.h"
#include "test_util/temp_dir.h"

namespace quorvyn::storage {
namespace {

StorageKey crash_key(std::uint64_t i) {
  return StorageKey{"db", DataModel::Document, "crash", fmt::format("{:010}", i)};
}

std::string crash_value(std::uint64_t i) {
  // Large enough that a kill often lands inside a frame's write.
  std::string v = fmt::format("value-{}-", i);
  v.resize(512 + (i * 37) % 3000, static_cast<char>('a' + i % 26));
  return v;
}

StorageOpenOptions crash_options(const std::filesystem::path& dir) {
  auto o = storage_open_options_default(dir);
  o.segment_max_bytes = 256 * 1024;  // rolls happen during the run
  return o;
}

// The child: writes numbered keys from `next`, single puts and batches of three,
// and reports each acknowledged key on the pipe. Never returns.
[[noreturn]] void crash_writer(const std::filesystem::path& dir, std::uint64_t next, int ack_fd) {
  auto engine = storage_open_append_log(crash_options(dir));
  if (!engine) _exit(3);
  while (true) {
    std::vector<std::uint64_t> ids;
    base::Status s;
    if (next % 4 == 3) {
      std::vector<BatchOp> ops;
      for (int j = 0; j < 3; ++j, ++next) {
        ids.push_back(next);
        ops.push_back(BatchOp::put(crash_key(next), StorageValue{crash_value(next), next, std::nullopt}));
      }
      s = (*engine)->commit_batch(std::move(ops));
    } else {
      ids.push_back(next);
      s = (*engine)->put(crash_key(next), StorageValue{crash_value(next), next, std::nullopt});
      ++next;
    }
    if (!s) _exit(4);
    for (auto id : ids) {
      if (::write(ack_fd, &id, sizeof id) != sizeof id) _exit(5);
    }
  }
}

TEST(ProcessCrashTest, AcknowledgedWritesSurviveAProcessKill) {
  int rounds = 4;
  if (const char* env = std::getenv("QUORVYN_CRASH_ROUNDS")) rounds = std::max(1, std::atoi(env));
  test_util::TempDir tmp;
  std::mt19937_64 rng(std::random_device{}());
  std::set<std::uint64_t> acked;
  std::uint64_t next = 0;
  for (int round = 0; round < rounds; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      crash_writer(tmp.path(), next, fds[1]);
    }
    ::close(fds[1]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100 + rng() % 400);
    // Read acknowledgements until the kill moment, then kill and drain the rest.
    std::uint64_t id;
    while (std::chrono::steady_clock::now() < deadline) {
      if (::read(fds[0], &id, sizeof id) != sizeof id) break;
      acked.insert(id);
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "writer exited on its own with " << WEXITSTATUS(status);
    while (::read(fds[0], &id, sizeof id) == sizeof id) acked.insert(id);
    ::close(fds[0]);

    auto engine = storage_open_append_log(crash_options(tmp.path()));
    ASSERT_TRUE(engine) << engine.error().message();
    EXPECT_EQ((*engine)->recovery_report().checksum_failures, 0u);
    for (auto a : acked) {
      auto v = (*engine)->get(crash_key(a));
      ASSERT_TRUE(v) << v.error().message();
      ASSERT_TRUE(*v) << "acknowledged key " << a << " lost in round " << round;
      ASSERT_EQ((*v)->payload, crash_value(a)) << "key " << a;
      ASSERT_EQ((*v)->version, a);
    }
    // Whatever else survived (unacknowledged writes) must be intact too.
    auto all = (*engine)->scan_prefix("");
    ASSERT_TRUE(all) << all.error().message();
    std::uint64_t highest = 0;
    for (const auto& [k, v] : *all) {
      std::uint64_t i = std::stoull(k.key);
      ASSERT_EQ(v.payload, crash_value(i));
      highest = std::max(highest, i + 1);
    }
    ASSERT_TRUE((*engine)->close());
    next = std::max(next, highest);
  }
  EXPECT_GT(acked.size(), 0u);
}

}  // namespace
}  // namespace quorvyn::storage
