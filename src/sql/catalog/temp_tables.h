// The current session's temporary tables. The registry belongs to the thread
// that runs the session, so lookups see only that session's tables.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/catalog/table_schema.h"

namespace quorvyn::sql {

using SqlRowValues = std::vector<SqlValue>;

struct SqlTempTable {
  TableSchema schema;
  std::shared_ptr<std::vector<SqlRowValues>> rows;  // insertion order
};

std::optional<SqlTempTable> sql_temp_table_lookup(std::string_view database, std::string_view table);
void sql_temp_table_register(std::string_view database, std::string_view table, SqlTempTable temp);
void sql_temp_table_drop(std::string_view database, std::string_view table);
// Forgets every temporary table of this thread's session (session end).
void sql_temp_tables_clear();

}  // namespace quorvyn::sql
