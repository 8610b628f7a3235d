// Severity threshold and line format of the general log. The enumerations are
// the configuration's own ([logging] level and format); a line carries the
// upper-case label of its level.
#pragma once

#include <string_view>

#include "config/config_enums.h"

namespace quorvyn::log {

// "DEBUG", "INFO", "WARN", "ERROR"; "OFF" for Off, which is never written to a line.
std::string_view log_level_label(config::LogLevel level) noexcept;

}  // namespace quorvyn::log
