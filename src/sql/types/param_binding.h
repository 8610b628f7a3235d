// Binding of a request's JSON parameters: by position for `?` and `$n`
// placeholders, or by name for `:name` placeholders when the only parameter is
// a JSON object and the statement text holds a named placeholder. Numbers keep
// their exact text when the caller has it: a DECIMAL parameter is never
// rounded through binary64.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "sql/types/sql_value.h"

namespace quorvyn::sql {

struct SqlParams {
  std::vector<SqlValue> positional;
  std::map<std::string, SqlValue> named;
};

// One parameter value; `number_text` is the number exactly as the request
// spelled it (absent when only the parsed value is known).
struct SqlJsonParam {
  nlohmann::json value;
  std::optional<std::string> number_text;
  // Members of an object value with their exact number texts (named binding).
  std::map<std::string, std::string> member_number_texts;
};

// Converts one JSON value at 1-based position n (InvalidRequest on refusal).
base::Result<SqlValue> sql_param_from_json(const nlohmann::json& value, std::size_t n,
                                           const std::optional<std::string>& number_text = std::nullopt);
base::Result<std::vector<SqlValue>> sql_params_from_json(const std::vector<nlohmann::json>& values);

base::Result<SqlParams> sql_bind_parameters(std::string_view sql, const std::vector<nlohmann::json>& params);
base::Result<SqlParams> sql_bind_parameters(std::string_view sql, const std::vector<SqlJsonParam>& params);
// Reads the JSON array text of a request's parameters keeping every number's exact text, then binds.
base::Result<SqlParams> sql_bind_parameters_text(std::string_view sql, std::string_view params_json_array);

}  // namespace quorvyn::sql
