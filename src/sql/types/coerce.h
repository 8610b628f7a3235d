// Conversion of a value to a column's declared type. Narrow on purpose: numbers
// become integers only when whole and in range, DECIMALs exactly, DOUBLEs at the
// nearest double; text is parsed only into the types without a literal syntax
// of their own. Every other pair is refused naming both types.
#pragma once

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "sql/types/sql_value.h"

namespace quorvyn::sql {

// Converts `value` to `type` (InvalidRequest on refusal). NULL stays NULL.
base::Result<SqlValue> sql_value_coerce(SqlValue value, SqlType type);

// Reads one member of a row stored as a JSON object. Failures mean damaged
// data: Storage "corrupt row: expected {TYPE}" (the DOUBLE validity messages
// stay InvalidRequest).
base::Result<SqlValue> sql_value_from_json_field(const nlohmann::json& field, SqlType type);

}  // namespace quorvyn::sql
