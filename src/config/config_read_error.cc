#include "config/config_read_error.h"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

namespace quorvyn::config {

namespace config_read_error_detail {

// Counts the code points of valid UTF-8, or returns nothing when the bytes do
// not form whole characters.
std::optional<std::size_t> utf8_char_count(std::string_view bytes) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    auto c = static_cast<unsigned char>(bytes[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    if (len == 0 || i + len > bytes.size()) return std::nullopt;
    for (std::size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xc0) != 0x80) return std::nullopt;
    }
    i += len;
    ++count;
  }
  return count;
}

std::size_t decimal_digits(std::size_t n) {
  std::size_t digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

}  // namespace config_read_error_detail

std::string config_read_error_text(const ConfigReadError& error) {
  namespace detail = config_read_error_detail;
  std::string out;
  if (error.position && error.source) {
    std::string_view s = *error.source;
    const std::size_t start = error.position->start;
    const std::size_t end = error.position->end;
    std::size_t line_number = 1;
    std::size_t column = start + 1;
    std::string_view line;
    if (!s.empty()) {
      const std::size_t i = std::min(start, s.size() - 1);
      const std::size_t line_start =
          i == 0 ? 0 : (s.rfind('\n', i - 1) == std::string_view::npos ? 0 : s.rfind('\n', i - 1) + 1);
      std::size_t line_end = s.find('\n', i);
      if (line_end == std::string_view::npos) line_end = s.size();
      line = s.substr(line_start, line_end - line_start);
      line_number = 1 + static_cast<std::size_t>(std::count(s.begin(), s.begin() + line_start, '\n'));
      // Characters before i on its line; bytes when the line up to and
      // including byte i does not end on a character boundary.
      auto chars = detail::utf8_char_count(s.substr(line_start, i - line_start + 1));
      std::size_t before = chars ? *chars - 1 : i - line_start;
      column = before + (start - i) + 1;
    }
    const std::size_t gutter = detail::decimal_digits(line_number) + 1;
    out += fmt::format("TOML parse error at line {}, column {}\n", line_number, column);
    out += std::string(gutter, ' ') + "|\n";
    out += fmt::format("{} | {}\n", line_number, line);
    long long carets = static_cast<long long>(end) - static_cast<long long>(start);
    long long room = static_cast<long long>(line.size()) - static_cast<long long>(column - 1);
    carets = std::max(1LL, std::min(carets, room));
    out += std::string(gutter, ' ') + "|" + std::string(column, ' ') +
           std::string(static_cast<std::size_t>(carets), '^') + "\n";
    out += error.message + "\n";
    return out;
  }
  out += error.message + "\n";
  if (!error.key_path.empty()) {
    std::string joined;
    for (std::size_t k = 0; k < error.key_path.size(); ++k) {
      if (k) joined += '.';
      joined += error.key_path[k];
    }
    out += fmt::format("in `{}`\n", joined);
  }
  return out;
}

}  // namespace quorvyn::config
