#include "log/log_level.h"

#include <array>

namespace quorvyn::log {

namespace log_level_detail {

constexpr std::array<std::string_view, 5> kLogLevelLabels = {"DEBUG", "INFO", "WARN", "ERROR", "OFF"};

}  // namespace log_level_detail

std::string_view log_level_label(config::LogLevel level) noexcept {
  return log_level_detail::kLogLevelLabels[static_cast<std::size_t>(level)];
}

}  // namespace quorvyn::log
