// Severity threshold and line format of the general log. The enumerations are
// the configuration's own ([logging] level and format); a line carries the
// upper-case label of its level.
#pragma once

#include <cstdint>
#include <string_view>

#if __has_include("core/config/config_enums.h")
#include "core/config/config_enums.h"
#else
namespace quorvyn::core {
enum class LogLevel : std::uint8_t { Debug, Info, Warn, Error, Off };
enum class LogFormat : std::uint8_t { Text, Json };
}  // namespace quorvyn::core
#endif

namespace quorvyn::core {

// "DEBUG", "INFO", "WARN", "ERROR"; "OFF" for Off, which is never written to a line.
std::string_view log_level_label(LogLevel level) noexcept;

}  // namespace quorvyn::core
