// The JSON form of one SqlValue inside stored expressions: an object keyed by
// the variant name ({"Int":1}, {"Decimal":["1050",2]}) or the string "Null".
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "sql/types/sql_value.h"

namespace quorvyn::sql {

// Appends the compact JSON text of `v` to `out`. Non-finite doubles are written as null.
void sql_value_json_form_write(const SqlValue& v, std::string& out);

// Reads the form back; failures are Serde errors with the reader's message.
base::Result<SqlValue> sql_value_json_form_read(const nlohmann::json& j);

// The message describing what a JSON value is, for "invalid type" errors
// ("string \"x\"", "integer `5`", "map", "sequence", "null" ...).
std::string json_value_unexpected(const nlohmann::json& j);

}  // namespace quorvyn::sql
