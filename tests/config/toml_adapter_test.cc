#include "config/toml_adapter.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvyn::config {
namespace {

std::string spanned(std::string_view text, const std::optional<ConfigByteRange>& span) {
  if (!span) return "<none>";
  return std::string(text.substr(span->start, span->end - span->start));
}

// Spans are byte ranges of the text, though the reader counts columns in code
// points and leaves a byte-order mark out of the first line.
TEST(TomlAdapterTest, SpansAreByteRanges) {
  const std::string text =
      "\xEF\xBB\xBF"
      "a = \"\xC3\xA9t\xC3\xA9\" # \xE2\x82\xAC\n[t]\n\"\xE2\x82\xAC\" = 1\nb = [\"\xF0\x9F\x98\x80\", 22]\n";
  auto root = toml_adapter_parse(text);
  ASSERT_TRUE(root);
  ASSERT_EQ(root->entries.size(), 2u);
  EXPECT_EQ(spanned(text, root->entries[0].key_span), "a");
  EXPECT_EQ(spanned(text, root->entries[0].value.span), "\"\xC3\xA9t\xC3\xA9\"");
  const TomlValue& t = root->entries[1].value;
  ASSERT_EQ(t.entries.size(), 2u);
  EXPECT_EQ(spanned(text, t.entries[0].value.span), "1");
  const TomlValue& b = t.entries[1].value;
  EXPECT_EQ(spanned(text, b.span), "[\"\xF0\x9F\x98\x80\", 22]");
  ASSERT_EQ(b.elements.size(), 2u);
  EXPECT_EQ(spanned(text, b.elements[1].span), "22");

  auto refused = toml_adapter_parse("a = 1\n\xC3\xA9 = = 2\n");
  ASSERT_FALSE(refused);
  ASSERT_TRUE(refused.error().position);
  EXPECT_GE(refused.error().position->start, 6u);
}

// A long line (one large inline array) maps every element's position without
// walking the line again for each.
TEST(TomlAdapterTest, LongLineSpans) {
  std::string text = "xs = [";
  constexpr int kCount = 40000;
  for (int i = 0; i < kCount; ++i) text += (i ? ", \"\xC3\xA9" : "\"\xC3\xA9") + std::to_string(i % 10) + "\"";
  text += "]\nlast = 7\n";
  auto root = toml_adapter_parse(text);
  ASSERT_TRUE(root);
  ASSERT_EQ(root->entries.size(), 2u);
  const TomlValue& xs = root->entries[0].value;
  ASSERT_EQ(xs.elements.size(), static_cast<std::size_t>(kCount));
  EXPECT_EQ(spanned(text, xs.elements[kCount - 1].span),
            "\"\xC3\xA9"
            "9\"");
  EXPECT_EQ(spanned(text, xs.elements[12345].span),
            "\"\xC3\xA9"
            "5\"");
  EXPECT_EQ(spanned(text, root->entries[1].value.span), "7");
}

}  // namespace
}  // namespace quorvyn::config
