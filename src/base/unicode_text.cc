#include "base/unicode_text.h"

namespace quorvyn::base {

char32_t utf8_decode_at(std::string_view s, std::size_t i, std::size_t& len) noexcept {
  const auto b = static_cast<unsigned char>(s[i]);
  len = 1;
  if (b < 0x80) return b;
  const std::size_t need = (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (need == 0 || i + need > s.size()) return kMalformedCodePoint;
  char32_t c = b & (0xFF >> (need + 1));
  for (std::size_t k = 1; k < need; ++k) {
    const auto n = static_cast<unsigned char>(s[i + k]);
    if ((n & 0xC0) != 0x80) return kMalformedCodePoint;
    c = (c << 6) | (n & 0x3F);
  }
  len = need;
  return c;
}

}  // namespace quorvyn::base
