#include "cli/output/print.h"

namespace quorvyn::cli {

std::string cli_json_pretty(const nlohmann::json& value) {
  // nlohmann writes NaN and infinities as null already.
  return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quorvyn::cli
