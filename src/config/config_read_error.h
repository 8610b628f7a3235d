// The error of reading a configuration text, before it becomes a message: what
// went wrong, where in the text (byte offsets), and the keys from the document
// root down to the offending value. config_read_error_text lays it out like a
// TOML reader's report: the line, its number in a gutter, carets under the
// offending text, then the message.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace quorvyn::config {

// A half-open range [start, end) of byte offsets into the configuration text.
struct ConfigByteRange {
  std::size_t start = 0;
  std::size_t end = 0;

  bool operator==(const ConfigByteRange&) const = default;
};

struct ConfigReadError {
  std::string message;
  std::optional<ConfigByteRange> position;
  std::vector<std::string> key_path;  // outermost first
  std::optional<std::string> source;  // the whole text, attached by the loader

  bool operator==(const ConfigReadError&) const = default;
};

template <typename T>
using ConfigRead = std::expected<T, ConfigReadError>;

// A fresh error with a message and, optionally, a position.
inline ConfigReadError config_read_error(std::string message, std::optional<ConfigByteRange> position = std::nullopt) {
  return ConfigReadError{std::move(message), position, {}, std::nullopt};
}

// "TOML parse error at line L, column C", the gutter, the source line and the
// caret line, then the message; or, without a position or source, the message
// and "in `a.b`". Every line ends with a line feed.
std::string config_read_error_text(const ConfigReadError& error);

}  // namespace quorvyn::config
