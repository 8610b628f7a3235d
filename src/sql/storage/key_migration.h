// Crash-safe rewrite of a database's SQL row and index keys from the version-1
// text codec to the version-2 binary codec. Table by table: each table's
// rewritten keys and the marker entry recording the table as done are one
// all-or-nothing batch, so a rerun resumes after the last committed table.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "storage/storage.h"

namespace quorvyn::sql {

struct KeyCodecMigrationCounts {
  std::uint64_t tables = 0;
  std::uint64_t rows = 0;
  std::uint64_t index_entries = 0;
  std::uint64_t guards = 0;
  bool operator==(const KeyCodecMigrationCounts&) const = default;
};

struct KeyCodecMigrationOutcome {
  bool already_current = false;  // settled at version 2; nothing written
  KeyCodecMigrationCounts migrated;
};

// What the migration needs of the catalog: the database's tables in catalog
// order and each table's secondary-index names in name order.
struct KeyCodecMigrationCatalog {
  std::function<base::Result<std::vector<std::string>>()> tables;
  std::function<base::Result<std::vector<std::string>>(const std::string& table)> index_names;
};

base::Result<KeyCodecMigrationOutcome> sql_key_codec_migrate(storage::Storage& s, std::string_view database,
                                                             const KeyCodecMigrationCatalog& catalog);

}  // namespace quorvyn::sql
