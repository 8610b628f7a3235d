// Printing replies and JSON documents for people and scripts.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace quorvyn::cli {

// JSON indented by two spaces, keys in ascending byte order, non-finite
// numbers as null, invalid UTF-8 replaced; no trailing newline.
std::string cli_json_pretty(const nlohmann::json& value);

}  // namespace quorvyn::cli
