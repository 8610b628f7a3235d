// Redaction applied to response payloads, and the selection of configured
// redaction fields for one data model and source. A rule matches when its
// model equals the model ignoring ASCII case or is "*" (every model), and its
// source is "*" or equals the source ignoring ASCII case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/config_entries.h"
#include "protocol/response.h"

namespace quorvyn::protocol {

// Fields of every matching rule, rules in order, each lowercased; duplicates kept.
std::vector<std::string> proto_redaction_fields(const std::vector<config::RedactionRule>& rules, std::string_view model,
                                                std::string_view source);

// The built-in sensitive-key rule over Rows (by column), Documents and Json.
void pipeline_redact_sensitive_fields(ResponseData& data);
// The given field names over Rows (by column), Documents and Json.
void pipeline_redact_response_fields(ResponseData& data, const std::vector<std::string>& fields);

}  // namespace quorvyn::protocol
