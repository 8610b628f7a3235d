// DOUBLE text: reading numeric text into a binary64 and writing a double in
// the engine's own shortest round-trip form (1.0, 0.0001, 1e16, 1.5e-7).
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace quorvyn::sql {

// Reads a decimal number (or the words inf/infinity/nan, which are refused):
// NaN and infinity are never returned; underflow gives zero; -0.0 is kept.
base::Result<double> sql_parse_double(std::string_view text);

// Positional for zero and 1e-4 <= |x| < 1e16 (at least one fraction digit),
// scientific otherwise; always the fewest digits that read back exactly.
std::string sql_double_to_string(double x);

}  // namespace quorvyn::sql
