// Renders a module's response in the output format a request asked for:
// native unchanged, json as one JSON value, toon as TOON tables and key lines
// for language models, markdown refused as not implemented. Pure functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "model/output_format.h"
#include "protocol/response.h"

namespace quorvyn::protocol {

base::Result<QuorvynResponse> proto_apply_output_format(QuorvynResponse response, model::OutputFormat format);
std::string proto_render_response_text(const ResponseData& data);
std::string proto_render_documents_toon(std::string_view name, const std::vector<nlohmann::json>& documents);
std::string proto_json_cell_text(const nlohmann::json& value);
std::string proto_flatten_line_breaks(std::string_view text);

// TOON table: "name[n]{c1,c2}" then one line per row of quoted cells.
std::string proto_render_toon_table(std::string_view name, const std::vector<std::string>& columns,
                                    const std::vector<std::vector<std::string>>& rows);
// A cell wrapped in double quotes (inner quotes doubled) when it holds a comma,
// quote, line feed or carriage return, or begins or ends with white space.
std::string proto_toon_quote_field(std::string_view text);

}  // namespace quorvyn::protocol
