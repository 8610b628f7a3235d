// Exact DECIMAL numbers: a signed 128-bit mantissa with a decimal scale of
// 0 to 18 (value = mantissa x 10^-scale). Text is read and written without any
// rounding; values of different scales are brought together only exactly.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace quorvyn::sql {

using Int128 = __int128;
using UInt128 = unsigned __int128;

inline constexpr std::uint8_t kSqlDecimalMaxScale = 18;

// Plain pair; trailing zeros are significant for text (1.50 keeps scale 2)
// and insignificant for ordering, hashing and keys.
struct SqlDecimal {
  Int128 mantissa = 0;
  std::uint8_t scale = 0;
  bool operator==(const SqlDecimal&) const = default;
};

// Reads a numeric text ("12.340", ".5", "1.5e1", "-0.00") into an exact
// decimal; refuses what would need a scale above 18 or more than 128 bits.
base::Result<SqlDecimal> sql_decimal_parse(std::string_view text);

// Plain positional text: "-0.005", "123.45", "42". Never an exponent.
std::string sql_decimal_to_string(Int128 mantissa, std::uint32_t scale);
inline std::string sql_decimal_to_string(SqlDecimal d) { return sql_decimal_to_string(d.mantissa, d.scale); }

// Exact rescale; none when it would overflow or drop a non-zero digit.
std::optional<Int128> sql_decimal_rescale(Int128 mantissa, std::uint32_t from_scale, std::uint32_t to_scale);

// Numeric order across scales: (15,1) == (150,2).
std::strong_ordering sql_decimal_cmp(SqlDecimal a, SqlDecimal b);

// The same number with trailing fraction zeros removed (1.50 -> 1.5, 0.00 -> 0).
SqlDecimal sql_decimal_normalize(SqlDecimal d);

// Decimal digits of a 128-bit integer, "-" in front of negatives.
std::string sql_int128_to_string(Int128 v);
// Reads an optional sign and one or more digits within the signed 128-bit range.
std::optional<Int128> sql_int128_parse(std::string_view text);
// 10^n for n <= 38; none beyond.
std::optional<Int128> sql_pow10_i128(std::uint32_t n);

}  // namespace quorvyn::sql
