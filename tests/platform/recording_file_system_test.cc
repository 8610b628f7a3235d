#include "platform/recording_file_system.h"

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "test_util/temp_dir.h"

namespace quorvyn::platform {
namespace {

class RecordingFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rec_.start(dir_.path())); }

  std::string contents(const fs::path& p) { return read_file(p).value_or("<absent>"); }

  test_util::TempDir dir_;
  RecordingFileSystem rec_;
  ScopedFileSystem scoped_{rec_};
};

TEST_F(RecordingFileSystemTest, APowerCutKeepsWhatWasSyncedOnly) {
  const fs::path kept = dir_.path() / "kept", lost = dir_.path() / "lost", log = dir_.path() / "log";
  ASSERT_TRUE(write_file_atomic(kept, "durable"));  // synced, renamed, directory synced
  {
    auto f = File::open(log, File::Mode::Append);  // the create syncs the directory
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->write_all("synced "));
    ASSERT_TRUE(f->sync_data());
    ASSERT_TRUE(f->write_all("not synced"));
  }
  // A rename and a create whose directory was never synced afterwards.
  ASSERT_TRUE(write_file_atomic(dir_.path() / "new", "new"));
  ASSERT_TRUE(rec_.rename(dir_.path() / "new", kept));

  auto raw = rec_.open(lost, FileOpenMode::CreateTruncate);
  ASSERT_TRUE(raw);
  ASSERT_TRUE(rec_.append(*raw, lost, "x"));
  ASSERT_TRUE(rec_.sync(*raw, lost, false));
  rec_.close(*raw);

  rec_.cut_now(PowerCutMode::SyncedOnly, 1);
  auto after = File::open(dir_.path() / "more", File::Mode::CreateTruncate);
  ASSERT_FALSE(after);
  EXPECT_NE(after.error().message().find("simulated power cut"), std::string::npos);
  ASSERT_TRUE(rec_.restore_after_cut());

  EXPECT_EQ(contents(kept), "durable");
  EXPECT_EQ(contents(log), "synced ");
  EXPECT_FALSE(file_exists(lost));
  EXPECT_EQ(contents(dir_.path() / "new"), "new");
}

TEST_F(RecordingFileSystemTest, TornAppendsKeepAPrefixOrZerosOfTheUnsyncedBytes) {
  const fs::path log = dir_.path() / "log";
  const std::string synced = "0123456789", unsynced = "abcdefghijklmnopqrstuvwxyz";
  bool saw_prefix = false, saw_zeros = false, saw_none = false;
  for (std::uint64_t seed = 0; seed < 64; ++seed) {
    {
      auto f = File::open(log, File::Mode::CreateTruncate);
      ASSERT_TRUE(f);
      ASSERT_TRUE(f->write_all(synced));
      ASSERT_TRUE(f->sync());
      ASSERT_TRUE(f->write_all(unsynced));
      rec_.cut_now(PowerCutMode::TornAppends, seed);
    }
    ASSERT_TRUE(rec_.restore_after_cut());
    std::string got = contents(log);
    ASSERT_TRUE(got.starts_with(synced)) << got;
    std::string tail = got.substr(synced.size());
    ASSERT_LE(tail.size(), unsynced.size());
    if (tail.empty()) {
      saw_none = true;
    } else if (tail == std::string(tail.size(), '\0')) {
      saw_zeros = true;
    } else {
      ASSERT_EQ(tail, unsynced.substr(0, tail.size()));
      saw_prefix = true;
    }
  }
  EXPECT_TRUE(saw_prefix && saw_zeros && saw_none);
}

TEST_F(RecordingFileSystemTest, CutAtCountsChangingCalls) {
  const fs::path log = dir_.path() / "log";
  auto f = File::open(log, File::Mode::Append);
  ASSERT_TRUE(f);
  rec_.cut_at(3, PowerCutMode::SyncedOnly, 0);
  EXPECT_TRUE(f->write_all("a"));
  EXPECT_TRUE(f->sync_data());
  EXPECT_FALSE(f->write_all("b"));  // the third call: the power is gone
  EXPECT_TRUE(rec_.cut_happened());
  EXPECT_FALSE(f->sync_data());
  f->close();
  ASSERT_TRUE(rec_.restore_after_cut());
  EXPECT_EQ(contents(log), "a");
}

}  // namespace
}  // namespace quorvyn::platform
