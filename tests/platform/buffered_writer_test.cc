#include "platform/buffered_writer.h"

#include <gtest/gtest.h>

#include "test_util/temp_dir.h"

namespace quorvyn::platform {
namespace {

TEST(BufferedFileWriterTest, SmallAndLargePiecesArriveInOrder) {
  test_util::TempDir dir;
  const auto path = dir.path() / "spill";
  {
    BufferedFileWriter w(File::open(path, File::Mode::CreateTruncate).value(), 8);
    ASSERT_TRUE(w.write("abc"));
    ASSERT_TRUE(w.write("defgh"));             // fills the buffer exactly
    ASSERT_TRUE(w.write("ij"));                // forces the first flush
    ASSERT_TRUE(w.write("0123456789abcdef"));  // larger than the buffer: straight through
    ASSERT_TRUE(w.write("z"));
    EXPECT_EQ(*read_file(path), "abcdefghij0123456789abcdef");  // "z" is still buffered
    ASSERT_TRUE(w.flush());
  }
  EXPECT_EQ(*read_file(path), "abcdefghij0123456789abcdefz");
}

TEST(BufferedFileWriterTest, AFileFailureIsReturnedAndSticks) {
  test_util::TempDir dir;
  const auto path = dir.path() / "spill";
  ASSERT_TRUE(write_file_atomic(path, ""));
  BufferedFileWriter w(File::open(path, File::Mode::ReadOnly).value(), 4);
  ASSERT_TRUE(w.write("ab"));  // buffered: nothing reaches the file yet
  auto first = w.write("cdef");
  ASSERT_FALSE(first.has_value());
  EXPECT_EQ(first.error().kind(), base::EngineError::Kind::Io);
  // Later calls keep failing with the same error instead of writing a file with a hole.
  auto again = w.write("g");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().message(), first.error().message());
  EXPECT_FALSE(w.flush().has_value());
  EXPECT_EQ(*read_file(path), "");
}

}  // namespace
}  // namespace quorvyn::platform
