#include "core/toon.h"

#include <gtest/gtest.h>

namespace quorvyn::core {
namespace {

TEST(Toon, TableHeaderRowsAndNoFinalLineFeed) {
  EXPECT_EQ(pipeline_render_toon_table("rows", {"id", "name"}, {{"1", "ada"}, {"2", "bob"}}),
            "rows[2]{id,name}\n1,ada\n2,bob");
  EXPECT_EQ(pipeline_render_toon_table("rows", {"id", "name"}, {}), "rows[0]{id,name}");
  // Column names are written as they are; rows keep their own field counts.
  EXPECT_EQ(pipeline_render_toon_table("t", {"a,b", "c"}, {{"x"}, {"1", "2", "3"}}), "t[2]{a,b,c}\nx\n1,2,3");
}

TEST(Toon, FieldQuoting) {
  struct Case {
    std::string_view field;
    std::string_view want;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {" lead", "\" lead\""},
      {"trail\t", "\"trail\t\""},
      {"   ", "\"   \""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\xC2\xA0nbsp", "\"\xC2\xA0nbsp\""},
      {"ideo\xE3\x80\x80", "\"ideo\xE3\x80\x80\""},
      {"in side", "in side"},
  };
  for (const auto& c : cases) EXPECT_EQ(pipeline_toon_quote_field(c.field), c.want) << c.field;
}

}  // namespace
}  // namespace quorvyn::core
