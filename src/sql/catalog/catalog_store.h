// The SQL catalog store: table, view and object definitions, shard placements
// and the list of SQL databases, read and written through the Storage the
// caller passes (in a statement, its MvccTxn, so a definition written earlier
// in the transaction is seen at once and catalog writes commit or roll back
// with the statement). The thread's temporary tables and views (temp_tables.h)
// shadow stored definitions for single lookups; listings show stored ones only.
//
// Errors: storage failures pass through unchanged; a record that does not
// decode is a Serde error "{reader message} at line {} column {}", and a
// listing fails as a whole at its first such record. Refusals are
// InvalidRequest. The store takes no lock; decoded table records are shared
// through a small cache keyed by their stored bytes, so it can never serve a
// definition the transaction would not see.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "sql/catalog/catalog_keys.h"
#include "sql/catalog/object_records.h"
#include "sql/catalog/table_schema.h"
#include "sql/storage/key_migration.h"
#include "sql/storage/row_store.h"
#include "storage/storage.h"

namespace quorvyn::sql {

// Records nest at most this deep in their JSON text; deeper cannot be read back.
inline constexpr int kSqlCatalogRecordDepth = 128;

// --- Readers -----------------------------------------------------------------

// The thread's temporary table of that name first, else the stored record.
base::Result<std::optional<TableSchema>> sql_catalog_table(storage::Storage& s, std::string_view database,
                                                           std::string_view table);
// Every stored table, ascending by name in byte order (temporary ones not listed).
base::Result<std::vector<TableSchema>> sql_catalog_tables(storage::Storage& s, std::string_view database);
// One step of a listing: decodes the entry at `it` and advances it. On a
// decoding failure stores the error in `failure` and yields none, which ends
// the listing; also none at `end`.
std::optional<TableSchema> sql_table_schema_list_next(storage::KeyValueList::const_iterator& it,
                                                      storage::KeyValueList::const_iterator end,
                                                      std::optional<base::EngineError>& failure);

// The thread's temporary views (newest first), else the stored record.
base::Result<std::optional<ViewSchema>> sql_catalog_view(storage::Storage& s, std::string_view database,
                                                         std::string_view view);
base::Result<std::vector<ViewSchema>> sql_catalog_views(storage::Storage& s, std::string_view database);

base::Result<std::optional<SqlObject>> sql_catalog_object(storage::Storage& s, std::string_view database,
                                                          std::string_view kind, std::string_view name);
// In key order: grouped by kind, then by name.
base::Result<std::vector<SqlObject>> sql_catalog_objects(storage::Storage& s, std::string_view database);

// The name a table's rows are placed under: the stored placement, or the
// table's own name without one. A placement that is not UTF-8 is a Serde error.
base::Result<std::string> sql_placement_get(storage::Storage& s, std::string_view database, std::string_view table);

// The SQL databases, ascending in byte order (invalid UTF-8 shown as U+FFFD).
base::Result<std::vector<std::string>> sql_databases_list(storage::Storage& s);

// --- Writers -----------------------------------------------------------------

// The put that stores `schema`, after checking that every stored row still
// decodes to what it meant: the new column list may only append columns to
// the current one (the temporary table of that name counts as current), each
// kept position with its name (except at `rename_position`), type and fill.
// Refused with "catalog: refusing to rewrite the columns of `{db}`.`{table}`:
// {reason}. ..." (InvalidRequest), or when the record would nest too deeply.
base::Result<WriteIntent> sql_catalog_table_intent(storage::Storage& s, const TableSchema& schema,
                                                   std::optional<std::size_t> rename_position);
// The same intent, put into `s` at once (CREATE TABLE, DROP TABLE's parents).
base::Status sql_catalog_put_table_intent(storage::Storage& s, const TableSchema& schema);
// The put of a definition without the column check, for callers that rewrite
// the stored rows themselves (still refused when it would nest too deeply).
base::Result<WriteIntent> sql_table_schema_to_json(const TableSchema& schema);

// Carries a table's placement over to its new name: delete the old record,
// then put the placement under the new name, or delete that record when the
// placement equals the new name.
base::Result<std::vector<WriteIntent>> sql_placement_rename_intent(storage::Storage& s, std::string_view database,
                                                                   std::string_view old_table,
                                                                   std::string_view new_table);

// Deletes a view record; answers whether one was there.
base::Result<bool> sql_view_delete(storage::Storage& s, std::string_view database, std::string_view view);

// The text a column shows in refusals: "name: Type[ NOT NULL][ DEFAULT v]".
std::string sql_catalog_column_render(const ColumnSchema& column);

// The refusal of a record text that nests past the readable depth, or success.
base::Status sql_catalog_record_depth_check(std::string_view text, std::string_view what);

// The catalog view the key-codec migration reads: the stored tables in
// catalog order and each table's secondary-index names in name order.
KeyCodecMigrationCatalog sql_key_codec_migration_catalog(storage::Storage& s, std::string database);

}  // namespace quorvyn::sql
