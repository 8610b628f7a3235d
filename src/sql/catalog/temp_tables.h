// The thread's temporary tables and temporary views: two stacks, newest last,
// that shadow stored definitions while one statement runs (information_schema
// answers, foreign-model tables, WITH definitions, the LATERAL rewrite). Code
// that pushes pops the same number when its scope ends, on success and on
// error alike, so pushes and pops stay strictly nested. A lookup searches from
// the newest entry down and never sees another thread's entries.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "sql/catalog/object_records.h"
#include "sql/catalog/table_schema.h"

namespace quorvyn::sql {

using SqlRowValues = std::vector<SqlValue>;

struct SqlTempTable {
  TableSchema schema;
  std::shared_ptr<std::vector<SqlRowValues>> rows;  // shared, read-only, in insertion order
};

// Pushes a table on this thread's stack (named by schema.database and schema.table).
void sql_temp_table_register(TableSchema schema, std::shared_ptr<std::vector<SqlRowValues>> rows);
// The newest entry of exactly that database and name: a copy of its schema and
// a new handle to its rows.
std::optional<SqlTempTable> sql_temp_table_lookup(std::string_view database, std::string_view table);
// Removes the newest entry, if there is one.
void sql_catalog_scope_pop();
// How many temporary tables this thread holds.
std::size_t sql_temp_table_count();

// Appends views in list order; returns how many were appended.
std::size_t sql_temp_views_push(std::vector<ViewSchema> views);
// Removes the last `n` views (all of them when there are fewer).
void sql_temp_views_pop(std::size_t n);
// The newest temporary view of exactly that database and name.
std::optional<ViewSchema> sql_temp_view_lookup(std::string_view database, std::string_view view);
std::size_t sql_temp_view_count();

}  // namespace quorvyn::sql
