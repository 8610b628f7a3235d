// Type names in SQL text: the type of a value (CAST, CONVERT, `::`) and the
// richer type of a column (lengths, single precision, arrays, user types,
// the SERIAL family).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/error.h"
#include "sql/parser/parser.h"
#include "sql/types/sql_value.h"

namespace quorvyn::sql {

struct ColumnType {
  SqlType ty = SqlType::Text;            // json for an array column, text for a user type
  std::optional<std::uint32_t> max_len;  // CHAR(n) / VARCHAR(n), 1 to 10485760
  bool fixed_len = false;                // CHAR(n) and CHARACTER(n)
  bool single = false;                   // REAL, FLOAT4, FLOAT(p <= 24)
  std::optional<SqlType> array_of;       // element type of an array column
  std::optional<std::string> user_type;  // a user-defined type name, as written
  bool serial = false;                   // draws its values from a sequence
  bool operator==(const ColumnType&) const = default;
};

base::Result<SqlType> parse_value_type(SqlParser& p);
base::Result<ColumnType> parse_column_type(SqlParser& p);

}  // namespace quorvyn::sql
