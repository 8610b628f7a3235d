// Secondary-index definition records: one compact JSON object per index in the
// database's SystemRecord namespace "sql_indexes", keyed by index name (so
// names are unique per database across tables). Members are written in
// declaration order; optional members are left out when empty or false. The
// reader takes the object and the array form ("struct SqlIndexSchema with 10
// elements") with the catalog records' messages; listings fail as a whole at
// their first record that does not decode.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "sql/index/index_schema.h"
#include "sql/storage/row_store.h"
#include "storage/storage.h"

namespace quorvyn::sql {

storage::StorageKey sql_index_def_key(std::string_view database, std::string_view index_name);

// The JSON text of a record, and its reader (Serde errors with position).
std::string sql_index_def_to_json(const SqlIndexSchema& index);
base::Result<SqlIndexSchema> sql_index_def_deserialize(std::string_view bytes);

// The put of the record under its key (version 1, no expiry). Refused
// (InvalidRequest) when an expression would nest too deeply to be read back.
base::Result<WriteIntent> sql_index_schema_write_json(const SqlIndexSchema& index);
// Writes the record at once with Storage::put.
base::Status sql_index_def_put_intent(storage::Storage& s, const SqlIndexSchema& index);

base::Result<std::optional<SqlIndexSchema>> sql_index_def_get(storage::Storage& s, std::string_view database,
                                                              std::string_view index_name);
// Every record of the database, by index name; one unreadable record fails all.
base::Result<std::vector<SqlIndexSchema>> sql_indexes_all(storage::Storage& s, std::string_view database);
base::Result<std::vector<SqlIndexSchema>> sql_indexes_of_table(storage::Storage& s, std::string_view database,
                                                               std::string_view table);

// True when the index reads the column: as a key column, inside the indexed
// expression, or in any partial-index condition.
bool sql_index_has_column(const SqlIndexSchema& index, std::string_view column);

}  // namespace quorvyn::sql
