// The JSON value of a SqlValue (ARRAY literals are built from it) and the SQL
// text of a window-frame bound (quoted by the frame-order check).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "sql/ast/select_items.h"
#include "sql/types/sql_value.h"

namespace quorvyn::sql {

// Int, Double, Text, Bool and NULL map to their JSON kinds; every other kind
// becomes a string holding its display text (a Json value is not unpacked).
nlohmann::json sql_value_to_json(const SqlValue& v);

// "UNBOUNDED PRECEDING", "3 PRECEDING", "CURRENT ROW", "2 FOLLOWING", "UNBOUNDED FOLLOWING".
std::string sql_frame_bound_to_sql(const FrameBound& bound);

}  // namespace quorvyn::sql
