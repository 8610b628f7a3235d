// ASCII case and hex helpers shared by every layer: identifiers, keywords,
// role and header names compare and fold by ASCII alone, so that the answer
// never depends on a locale or on Unicode case rules.
#pragma once

#include <string>
#include <string_view>

namespace quorvyn::base {

// 'A'..'Z' folded to 'a'..'z'; every other byte as it is.
constexpr char ascii_lower_char(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view s);
std::string ascii_upper(std::string_view s);

// Equal bytes once ASCII letters are folded.
bool ascii_iequals(std::string_view a, std::string_view b) noexcept;

// Two lower-case hex digits per byte.
std::string hex_lower(std::string_view bytes);

}  // namespace quorvyn::base
