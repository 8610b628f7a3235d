// The part of the SQL catalog store that the value layer needs today: where
// table records live, the listing of a database's stored tables, and the
// catalog view the key-codec migration reads. Table records are read for the
// members the row reader and the migration use (`table`, `columns` with
// `name`, `sql_type` and `default`, `primary_key`, `absent_fills`); the other
// members of a stored record are passed over.
#pragma once

#include <string_view>
#include <vector>

#include "base/error.h"
#include "sql/catalog/table_schema.h"
#include "sql/storage/key_migration.h"
#include "storage/key.h"
#include "storage/storage.h"

namespace quorvyn::sql {

inline constexpr std::string_view kSqlCatalogNamespace = "sql_catalog";

// SystemRecord / database / "sql_catalog" / table.
storage::StorageKey sql_catalog_table_key(std::string_view database, std::string_view table);

// Reads one stored table record; a record that is not JSON of the expected
// shape is a Serde error.
base::Result<TableSchema> sql_table_schema_deserialize(std::string_view json);

// Every stored table of the database, ascending by name in byte order. A
// record that does not decode fails the whole listing.
base::Result<std::vector<TableSchema>> sql_catalog_tables(storage::Storage& s, std::string_view database);

// The catalog as the key-codec migration reads it: the stored tables in
// catalog order and each table's secondary-index names in name order.
KeyCodecMigrationCatalog sql_key_codec_migration_catalog(storage::Storage& s, std::string database);

}  // namespace quorvyn::sql
