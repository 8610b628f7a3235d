// The table and column records as the row reader and the key-codec migration
// consult them: column order, declared types, defaults, the primary-key column
// and the fills of columns added after rows were stored.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sql/types/sql_value.h"

namespace quorvyn::sql {

struct ColumnSchema {
  std::string name;
  SqlType sql_type = SqlType::Text;
  std::optional<SqlValue> default_value;  // the column's DEFAULT, when it has a constant one
};

struct TableSchema {
  std::string table;  // the table's name
  std::vector<ColumnSchema> columns;
  std::optional<std::string> primary_key;  // name of the primary-key column
  // Column position -> value a stored row lacking that column takes.
  std::map<std::size_t, SqlValue> absent_fills;
};

}  // namespace quorvyn::sql
