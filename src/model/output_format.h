// How a reply is rendered: the `output` option of a request and the value of
// `--format` on the command line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvyn::model {

enum class OutputFormat : std::uint8_t { Native, Json, Toon, Markdown };

inline constexpr std::array<std::string_view, 4> kOutputFormatNames = {"native", "json", "toon", "markdown"};

inline std::string_view output_format_name(OutputFormat f) noexcept {
  return kOutputFormatNames[static_cast<std::size_t>(f)];
}

// Exact, lower-case names only.
inline std::optional<OutputFormat> output_format_from_name(std::string_view name) noexcept {
  for (std::size_t i = 0; i < kOutputFormatNames.size(); ++i) {
    if (kOutputFormatNames[i] == name) return static_cast<OutputFormat>(i);
  }
  return std::nullopt;
}

}  // namespace quorvyn::model
