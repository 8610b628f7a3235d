// The two Unicode facts that several text scanners share: which code points
// are white space (the Unicode White_Space property) and how to step over one
// UTF-8 code point without failing on malformed input.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvyn::base {

// The value a malformed UTF-8 sequence decodes to: never white space, never a
// valid code point.
inline constexpr char32_t kMalformedCodePoint = 0xFFFF'FFFF;

// True for the 25 code points with the Unicode White_Space property.
constexpr bool unicode_is_white_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes the code point starting at byte `i` (< s.size()) and sets `len` to
// its length. A malformed or cut-off sequence decodes as kMalformedCodePoint
// with `len` 1, so a scanner always moves forward.
char32_t utf8_decode_at(std::string_view s, std::size_t i, std::size_t& len) noexcept;

}  // namespace quorvyn::base
