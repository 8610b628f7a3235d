// Turning one response into what the user sees: the labelled native block, the
// JSON envelope for scripts (`--format json`), or the one-line payload summary
// used inside messages. Labels are eleven characters then ": ".
#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "protocol/response.h"

namespace quorvyn::cli {

// JSON indented by two spaces, keys in ascending byte order, non-finite
// numbers as null, invalid UTF-8 replaced; no trailing newline.
std::string cli_json_pretty(const nlohmann::json& value);

void print_response_native(const protocol::QuorvynResponse& response, std::ostream& out);

// The nine-key envelope: cache, data, elapsed_ms, module, region, request_id,
// route, status, warnings.
nlohmann::json response_to_json(const protocol::QuorvynResponse& response);

// "Empty", "Message(..)", "Rows(2 columns, 3 rows)", ...
std::string response_data_summary(const protocol::ResponseData& data);

// Bytes as UTF-8 text, invalid sequences replaced by U+FFFD.
std::string cli_lossy_utf8(const protocol::Bytes& bytes);

}  // namespace quorvyn::cli
