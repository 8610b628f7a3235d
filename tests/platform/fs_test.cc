#include "platform/fs.h"

#include <gtest/gtest.h>

#include "test_util/temp_dir.h"

namespace quorvyn::platform {
namespace {

TEST(FsTest, AtomicReplaceLeavesNoTempFile) {
  test_util::TempDir dir;
  auto path = dir.path() / "engine.json";
  ASSERT_TRUE(write_file_atomic(path, "first"));
  ASSERT_TRUE(write_file_atomic(path, "second"));
  EXPECT_EQ(*read_file(path), "second");
  EXPECT_FALSE(file_exists(dir.path() / "engine.json.tmp"));
}

TEST(FsTest, MissingFileIsIoErrorWithSystemText) {
  test_util::TempDir dir;
  auto r = read_file(dir.path() / "absent");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), base::EngineError::Kind::Io);
  EXPECT_NE(r.error().to_string().find("No such file or directory"), std::string::npos);
}

TEST(FsTest, AppendReadTruncate) {
  test_util::TempDir dir;
  auto f = File::open(dir.path() / "seg", File::Mode::Append);
  ASSERT_TRUE(f);
  ASSERT_TRUE(f->write_all("hello "));
  ASSERT_TRUE(f->write_all("world"));
  ASSERT_TRUE(f->sync_data());
  auto r = File::open(dir.path() / "seg", File::Mode::ReadWrite);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r->read_at(6, 5), "world");
  EXPECT_FALSE(r->read_at(6, 6));  // past the end
  ASSERT_TRUE(r->truncate(5));
  EXPECT_EQ(*r->size(), 5u);
}

TEST(FsTest, ExclusiveLockIsHeldOnce) {
  test_util::TempDir dir;
  auto a = File::open(dir.path() / "lock", File::Mode::CreateReadWrite);
  auto b = File::open(dir.path() / "lock", File::Mode::CreateReadWrite);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(*a->try_lock_exclusive());
  EXPECT_FALSE(*b->try_lock_exclusive());
}

}  // namespace
}  // namespace quorvyn::platform
