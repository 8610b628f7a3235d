#include "log/log_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "test_util/temp_dir.h"

namespace quorvyn::log {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void put(const fs::path& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
}

TEST(LogTimestampTest, RendersUtcWithMilliseconds) {
  struct Case {
    std::uint64_t ms;
    const char* text;
  };
  const Case cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {68169600000, "1972-02-29T00:00:00.000Z"},
      {951782400001, "2000-02-29T00:00:00.001Z"},
      {1700000000123, "2023-11-14T22:13:20.123Z"},
      {4102444799999, "2099-12-31T23:59:59.999Z"},
      {253402300799999, "9999-12-31T23:59:59.999Z"},
      {253402300800000, "10000-01-01T00:00:00.000Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(log_timestamp_text(c.ms), c.text) << c.ms;
  EXPECT_EQ(log_timestamp_now().size(), 24u);
}

TEST(RotatingLogFileTest, OpensInNewNestedDirectoryAndCountsExistingBytes) {
  test_util::TempDir tmp;
  auto dir = tmp.path() / "a" / "b";
  {
    auto file = log_file_open(dir, "x.log", 100, 2, "general log");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), 0u);
    log_file_write_line(*file, "hello");
    EXPECT_EQ(file->size(), 6u);
  }
  auto again = log_file_open(dir, "x.log", 100, 2, "general log");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->size(), 6u);
  log_file_write_line(*again, "world");
  EXPECT_EQ(slurp(dir / "x.log"), "hello\nworld\n");
}

TEST(RotatingLogFileTest, LineThatWouldPassTheCapGoesToAFreshFile) {
  test_util::TempDir tmp;
  put(tmp.path() / "x.log", std::string(90, 'a'));
  auto file = log_file_open(tmp.path(), "x.log", 100, 2, "general log");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size(), 90u);
  log_file_write_line(*file, std::string(20, 'b'));
  EXPECT_EQ(slurp(tmp.path() / "x.log.1"), std::string(90, 'a'));
  EXPECT_EQ(slurp(tmp.path() / "x.log"), std::string(20, 'b') + "\n");
  EXPECT_EQ(file->size(), 21u);
}

TEST(RotatingLogFileTest, LineExactlyFillingTheCapStays) {
  test_util::TempDir tmp;
  put(tmp.path() / "x.log", std::string(79, 'a'));
  auto file = log_file_open(tmp.path(), "x.log", 100, 2, "general log");
  ASSERT_TRUE(file);
  log_file_write_line(*file, std::string(20, 'b'));  // 79 + 21 = 100: not past the cap
  EXPECT_FALSE(fs::exists(tmp.path() / "x.log.1"));
  EXPECT_EQ(file->size(), 100u);
}

TEST(RotatingLogFileTest, OverlongLineIsWrittenWholeAloneInAFile) {
  test_util::TempDir tmp;
  auto file = log_file_open(tmp.path(), "x.log", 100, 3, "general log");
  ASSERT_TRUE(file);
  std::string big(150, 'z');
  log_file_write_line(*file, big);  // empty file: never rotated
  EXPECT_FALSE(fs::exists(tmp.path() / "x.log.1"));
  log_file_write_line(*file, "next");
  EXPECT_EQ(slurp(tmp.path() / "x.log.1"), big + "\n");
  EXPECT_EQ(slurp(tmp.path() / "x.log"), "next\n");
}

TEST(RotatingLogFileTest, ZeroLimitsNeverRotate) {
  struct Case {
    std::uint64_t max_file_bytes;
    std::uint32_t max_files;
  };
  for (const Case& c : {Case{0, 5}, Case{100, 0}, Case{0, 0}}) {
    test_util::TempDir tmp;
    auto file = log_file_open(tmp.path(), "x.log", c.max_file_bytes, c.max_files, "general log");
    ASSERT_TRUE(file);
    for (int i = 0; i < 10; ++i) log_file_write_line(*file, std::string(40, 'q'));
    EXPECT_EQ(file->size(), 410u);
    EXPECT_EQ(fs::file_size(tmp.path() / "x.log"), 410u);
    EXPECT_FALSE(fs::exists(tmp.path() / "x.log.1"));
  }
}

TEST(RotatingLogFileTest, RotationShiftsNumberedFilesAndDropsTheOldest) {
  test_util::TempDir tmp;
  put(tmp.path() / "x.log", "current");
  put(tmp.path() / "x.log.1", "one");
  put(tmp.path() / "x.log.2", "two");
  put(tmp.path() / "x.log.3", "stray");
  auto file = log_file_open(tmp.path(), "x.log", 10, 2, "general log");
  ASSERT_TRUE(file);
  log_file_write_line(*file, "new line");
  EXPECT_EQ(slurp(tmp.path() / "x.log"), "new line\n");
  EXPECT_EQ(slurp(tmp.path() / "x.log.1"), "current");
  EXPECT_EQ(slurp(tmp.path() / "x.log.2"), "one");
  EXPECT_FALSE(fs::exists(tmp.path() / "x.log.3"));
}

TEST(RotatingLogFileTest, OpenFailureWarnsOnStderr) {
  test_util::TempDir tmp;
  put(tmp.path() / "blocker", "not a directory");
  testing::internal::CaptureStderr();
  auto file = log_file_open(tmp.path() / "blocker" / "logs", "x.log", 100, 2, "audit log");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(file);
  std::string path = (tmp.path() / "blocker" / "logs" / "x.log").string();
  EXPECT_EQ(err, "[WARN] logging: could not open audit log at " + path + ": Not a directory; falling back to stderr\n");
}

}  // namespace
}  // namespace quorvyn::log
