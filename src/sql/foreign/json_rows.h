// Turns a list of JSON objects into a table an ordinary SELECT can read: the
// caller's columns first, then up to 64 extra columns from the objects' keys
// (identifier-shaped keys only, byte order, first spelling met of a name that
// differs only in letter case), each column typed from its values (BOOL,
// BIGINT, DOUBLE, TEXT, else JSON). Keys are looked up ignoring ASCII case, so
// rows that spell a column differently still fill it. Reads no storage and
// registers nothing; at most 100000 rows.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "sql/catalog/temp_tables.h"
#include "sql/foreign/foreign_source.h"

namespace quorvyn::sql {

inline constexpr std::size_t kSqlJsonRowsMax = 100000;
inline constexpr std::size_t kSqlJsonRowsExtraColumns = 64;

struct SqlJsonTable {
  TableSchema schema;
  std::vector<SqlRowValues> rows;
};

// InvalidRequest on more than 100000 rows ("`{table}` holds more than 100000
// records, too many to bring into one SQL statement"), a NaN or infinite DOUBLE,
// or JSON text the JSON column type refuses.
base::Result<SqlJsonTable> sql_temp_table_from_json_rows(std::string_view database, std::string_view table,
                                                         JsonRowSet input);

}  // namespace quorvyn::sql
