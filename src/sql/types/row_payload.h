// The binary row payload every SQL table row is stored as:
//   0xB1, version (1: only NULL/INT/TEXT/BOOL fields, 2: any), then one field
//   per column: tag byte + little-endian body.
// The reader also accepts rows stored as a JSON object keyed by column name, and
// fills columns a stored row does not hold (absent fill, default, NULL).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "sql/catalog/table_schema.h"
#include "sql/types/sql_value.h"

namespace quorvyn::sql {

inline constexpr std::uint8_t kSqlRowMarker = 0xB1;

// Field tags of the payload (not the SqlValue tag order).
enum class SqlRowFieldTag : std::uint8_t {
  Null = 0,
  Int = 1,
  Text = 2,
  Bool = 3,
  Double = 4,
  Decimal = 5,
  Uuid = 6,
  Date = 7,
  Time = 8,
  Timestamp = 9,
  TimestampTz = 10,
  Json = 11,
  Blob = 12,
};

// Writes the payload; values are expected to be converted to their column types already.
std::string sql_row_encode(const std::vector<SqlValue>& values);

// Reads a stored payload into one value per column of `schema`. Failures are
// Storage "corrupt SQL row: {}" (JSON member conversions report their own errors).
base::Result<std::vector<SqlValue>> sql_row_decode(const TableSchema& schema, std::string_view payload);

// Accepts a stored field type in a declared column type (integer types share fields).
base::Status sql_row_check_field_type(SqlType declared, SqlType stored);

}  // namespace quorvyn::sql
