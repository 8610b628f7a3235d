#include "base/ascii_text.h"

#include <gtest/gtest.h>

namespace quorvyn::base {
namespace {

TEST(AsciiTextTest, FoldsOnlyAsciiLetters) {
  EXPECT_EQ(ascii_lower("SELECT Éa_Z9"), "select Éa_z9");
  EXPECT_EQ(ascii_upper("select éa_z9"), "SELECT éA_Z9");
  EXPECT_TRUE(ascii_iequals("Now", "NOW"));
  EXPECT_FALSE(ascii_iequals("É", "é"));  // no Unicode case rules
  EXPECT_FALSE(ascii_iequals("ab", "abc"));
  EXPECT_TRUE(ascii_iequals("", ""));
}

TEST(AsciiTextTest, HexLowerTwoDigitsPerByte) {
  EXPECT_EQ(hex_lower(std::string_view("\x00\x0f\xa0\xff", 4)), "000fa0ff");
  EXPECT_EQ(hex_lower(""), "");
}

}  // namespace
}  // namespace quorvyn::base
