#include "storage/lock.h"

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "platform/thread.h"
#include "test_util/temp_dir.h"

namespace quorvyn::storage {
namespace {

bool lock_starts_with(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

TEST(DirLockTest, SecondAcquireFailsNamingLivePid) {
  test_util::TempDir dir;
  auto first = dir_lock_acquire(dir.path());
  ASSERT_TRUE(first);
  std::string record = *platform::read_file(dir.path() / "lock");
  EXPECT_TRUE(lock_starts_with(record, fmt::format("pid={}\noslock=flock\n", platform::process_id()))) << record;

  auto second = dir_lock_acquire(dir.path(), 2);
  ASSERT_FALSE(second);
  std::string pid = std::to_string(platform::process_id());
  EXPECT_EQ(second.error().kind(), base::EngineError::Kind::Storage);
  EXPECT_EQ(second.error().message(),
            "storage already open (lock at `" + (dir.path() / "lock").string() + "`): held by live process pid " + pid +
                " — stop it first (`kill " + pid +
                "`). Resource temporarily unavailable. See docs/support/TROUBLESHOOTING.md#storage-lock-issues");
  // The failed contender must not have wiped the owner's record.
  EXPECT_EQ(*platform::read_file(dir.path() / "lock"), record);

  first->release();
  first->release();
  EXPECT_TRUE(platform::file_exists(dir.path() / "lock"));  // kept on release
  auto third = dir_lock_acquire(dir.path(), 1);
  EXPECT_TRUE(third);
}

TEST(DirLockTest, StaleRecordDoesNotBlock) {
  test_util::TempDir dir;
  ASSERT_TRUE(platform::write_file_atomic(dir.path() / "lock", "pid=1\noslock=flock\nboot=other\n"));
  auto lock = dir_lock_acquire(dir.path(), 1);
  ASSERT_TRUE(lock);
  EXPECT_TRUE(
      lock_starts_with(*platform::read_file(dir.path() / "lock"), fmt::format("pid={}\n", platform::process_id())));
}

TEST(DirLockTest, DiagnosisTable) {
  test_util::TempDir dir;
  auto path = dir.path() / "lock";
  EXPECT_EQ(dir_lock_diagnose(path), "the lock file is gone but the directory could not be opened");

  struct Case {
    std::string record;
    std::string prefix;
  };
  std::string self = std::to_string(platform::process_id());
  std::vector<Case> cases = {
      {"", "owner unknown: the lock file records no pid"},
      {"pid=abc\n", "owner unknown: the lock file records no pid"},
      {"pid=5\nboot=not-this-boot\n",
       "the recorded owner appears gone (written before the last reboot (boot not-this-boot != "},
      {"pid=5\npidns=pid:[1]\n", "written by pid 5 in a different PID namespace (pid:[1])"},
      {"pid=4000000\n", "the recorded owner appears gone (owner pid 4000000 is no longer running)"},
      {"pid=" + self + "\nstart=1\n", "the recorded owner appears gone (pid " + self + " exists but started at"},
      {"pid=" + self + "\r\n", "the lock names pid " + self + ", which is this very process"},
      {"pid=+" + self + "\nstart=" + std::to_string(*lock_process_start(platform::process_id())) + "\n",
       "held by live process pid " + self + " — stop it first (`kill " + self + "`)"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(platform::write_file_atomic(path, c.record));
    std::string d = dir_lock_diagnose(path);
    EXPECT_TRUE(lock_starts_with(d, c.prefix)) << c.record << " => " << d;
  }
}

}  // namespace
}  // namespace quorvyn::storage
