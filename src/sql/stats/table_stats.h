// Table, index and column statistics: what ANALYZE learns by reading every row
// of one table, for the planner's row estimates. One TableStats record per
// table (SystemRecord "sql_stats" / table) and one IndexStats record per
// secondary index ("sql_index_stats" / index name), as compact JSON with every
// member written. Statistics are a snapshot: they follow RENAME, RENAME COLUMN,
// DROP COLUMN and DROP TABLE through the write intents built here and are
// replaced by the next ANALYZE. Everything runs in the caller's transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "sql/catalog/table_schema.h"
#include "sql/storage/row_store.h"
#include "storage/storage.h"

namespace quorvyn::sql {

// Distinct values are counted by display text up to this many per column.
inline constexpr std::uint64_t kSqlStatsDistinctCap = 100000;

struct ColumnStats {
  std::string column;
  std::optional<std::uint64_t> distinct_estimate;
  std::uint64_t null_count = 0;
  std::optional<SqlValue> min;
  std::optional<SqlValue> max;
  bool operator==(const ColumnStats&) const = default;
};

struct TableStats {
  std::string table;
  std::uint64_t row_count = 0;
  std::vector<ColumnStats> column_stats;
  std::int64_t updated_at_ms = 0;
  bool operator==(const TableStats&) const = default;
};

struct IndexStats {
  std::string index_name;
  std::uint64_t entry_count = 0;  // rows whose leading column is not NULL
  std::optional<std::uint64_t> distinct_estimate;
  std::int64_t updated_at_ms = 0;
  bool operator==(const IndexStats&) const = default;
};

storage::StorageKey sql_table_stats_key(std::string_view database, std::string_view table);
storage::StorageKey sql_index_stats_key(std::string_view database, std::string_view index_name);

std::string sql_table_stats_json(const TableStats& stats);
std::string sql_index_stats_json(const IndexStats& stats);
base::Result<TableStats> sql_table_stats_from_json(std::string_view bytes);
base::Result<IndexStats> sql_index_stats_from_json(std::string_view bytes);

// The stored record, or none.
base::Result<std::optional<TableStats>> sql_table_stats_deserialize(storage::Storage& s, std::string_view database,
                                                                    std::string_view table);
base::Result<std::optional<IndexStats>> sql_index_stats_deserialize(storage::Storage& s, std::string_view database,
                                                                    std::string_view index_name);

// ANALYZE: reads every row, stores the table's and its indexes' statistics
// (puts straight into `s`) and returns the table's. A scan or decode error
// stops it with nothing more stored.
base::Result<TableStats> sql_analyze_table(storage::Storage& s, std::string_view database, const TableSchema& schema,
                                           std::int64_t now_ms);

// RENAME TABLE: delete of the old key (when the names differ), then the put
// under the new one; nothing without statistics.
base::Result<std::vector<WriteIntent>> sql_table_stats_rewrite(storage::Storage& s, std::string_view database,
                                                               std::string_view old_table, std::string_view new_table);
// DROP COLUMN / a column's type change: the record without that column's entries.
base::Result<std::vector<WriteIntent>> sql_table_stats_drop_column(storage::Storage& s, std::string_view database,
                                                                   std::string_view source_table,
                                                                   std::string_view target_table,
                                                                   std::string_view column);
// RENAME COLUMN: the put with the column's entries renamed; none without statistics.
base::Result<std::optional<WriteIntent>> sql_table_stats_rename_column(storage::Storage& s, std::string_view database,
                                                                       std::string_view table,
                                                                       std::string_view old_column,
                                                                       std::string_view new_column);
// DROP TABLE: deletes of the table's record and of each index's record, in order.
std::vector<WriteIntent> sql_stats_keys_for_drop(std::string_view database, std::string_view table,
                                                 const std::vector<std::string>& index_names);

}  // namespace quorvyn::sql
