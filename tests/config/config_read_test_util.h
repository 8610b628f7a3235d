// Helpers of the configuration reader tests: read a text through the TOML
// adapter and the section readers without validation, and compare results.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/config_load.h"

namespace quorvyn::config::config_read_test {

inline ConfigRead<Config> read_config(std::string_view text) {
  auto root = toml_adapter_parse(text);
  if (!root) return std::unexpected(root.error());
  return config_deserialize(std::move(*root));
}

// A text that reads, and how its result differs from the built-in configuration.
struct ReadOk {
  const char* text;
  std::function<void(Config&)> change;
};

// A text that is refused: the message and the key path of the error.
struct ReadFail {
  const char* text;
  std::string message;
  std::vector<std::string> key_path = {};
};

inline void expect_reads(const std::vector<ReadOk>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = read_config(c.text);
    ASSERT_TRUE(r) << r.error().message;
    Config expected = config_default();
    c.change(expected);
    EXPECT_EQ(*r, expected);
  }
}

inline void expect_refused(const std::vector<ReadFail>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = read_config(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.message);
    if (!c.key_path.empty()) {
      EXPECT_EQ(r.error().key_path, c.key_path);
    }
    EXPECT_TRUE(r.error().position.has_value());
  }
}

}  // namespace quorvyn::config::config_read_test
