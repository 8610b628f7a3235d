#include "config/config_text.h"

#include <cstdint>

#include <fmt/format.h>

#include "base/unicode_text.h"

namespace quorvyn::config {
namespace config_text_detail {

// One decoded code point and its length in bytes; len 0 means invalid UTF-8.
struct Decoded {
  char32_t cp = 0;
  std::size_t len = 0;
};

Decoded decode_at(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t len = 0;
  char32_t cp = 0;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07;
  } else {
    return {};
  }
  if (i + len > s.size()) return {};
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, len};
}

// Length of the valid UTF-8 code point that ends at byte `end` (exclusive), or 0.
Decoded decode_before(std::string_view s, std::size_t end) {
  for (std::size_t len = 1; len <= 4 && len <= end; ++len) {
    const std::size_t start = end - len;
    const auto b = static_cast<unsigned char>(s[start]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte: look further back
    Decoded d = decode_at(s, start);
    return d.len == len ? d : Decoded{};
  }
  return {};
}

bool is_white_space(char32_t cp) { return base::unicode_is_white_space(cp); }

// Code points shown escaped: controls, separators other than the plain space,
// the invisible format characters, surrogates and private-use characters, all of
// which would otherwise hide inside a message.
bool is_unprintable(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;  // Cc
  if (cp > 0x9F && is_white_space(cp)) return true;          // Zs other than the space, Zl, Zp
  return cp == 0xAD || (cp >= 0x600 && cp <= 0x605) || cp == 0x61C || cp == 0x6DD || cp == 0x70F || cp == 0x180E ||
         (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x206F) ||
         cp == 0xFEFF || (cp >= 0xFFF9 && cp <= 0xFFFB) || (cp >= 0xD800 && cp <= 0xDFFF) ||
         (cp >= 0xE000 && cp <= 0xF8FF) || cp == 0xE0001 || (cp >= 0xE0020 && cp <= 0xE007F);
}

}  // namespace config_text_detail

std::string_view config_trim(std::string_view text) {
  using config_text_detail::decode_at;
  using config_text_detail::decode_before;
  using config_text_detail::is_white_space;
  std::size_t begin = 0;
  while (begin < text.size()) {
    auto d = decode_at(text, begin);
    if (d.len == 0 || !is_white_space(d.cp)) break;
    begin += d.len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    auto d = decode_before(text, end);
    if (d.len == 0 || !is_white_space(d.cp)) break;
    end -= d.len;
  }
  return text.substr(begin, end - begin);
}

bool config_is_blank(std::string_view text) { return config_trim(text).empty(); }

bool config_starts_with_http(std::string_view text) { return text.starts_with("http://"); }

bool config_is_http_or_https_url(std::string_view text) {
  return text.starts_with("http://") || text.starts_with("https://");
}

std::string config_quote_debug(std::string_view text) {
  using config_text_detail::decode_at;
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    auto d = decode_at(text, i);
    if (d.len == 0) {  // a stray byte: show it rather than pass it through
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[i]));
      ++i;
      continue;
    }
    switch (d.cp) {
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      case U'\t':
        out += "\\t";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\0':
        out += "\\0";
        break;
      default:
        if (config_text_detail::is_unprintable(d.cp)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(d.cp));
        } else {
          out.append(text.substr(i, d.len));
        }
    }
    i += d.len;
  }
  out += '"';
  return out;
}

}  // namespace quorvyn::config
