// The adapter between the SQL executor and Storage for table rows: existence
// and point reads, listing row addresses, paged table scans under the
// statement's limits, row puts, and the one-write-per-key commit of a
// statement's write set. Session temporary tables are served from memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "storage/storage.h"

namespace quorvyn::sql {

// One write of a statement's write set (a put or a delete of one storage key).
using WriteIntent = storage::BatchOp;

struct SqlStoredRow {
  storage::StorageKey address;
  std::string payload;
};

base::Result<bool> sql_storage_row_exists(storage::Storage& s, std::string_view database, std::string_view table,
                                          std::string_view key);
base::Result<std::optional<std::string>> sql_storage_read_row(storage::Storage& s, std::string_view database,
                                                              std::string_view table, std::string_view key);
// A put of the payload under the row address, version 1, no expiry.
WriteIntent sql_row_put(std::string_view database, std::string_view table, std::string_view key, std::string payload);

// One page of at most `limit` row addresses (no paging, no statement checks).
base::Result<std::vector<storage::StorageKey>> sql_storage_scan_rows(storage::Storage& s, std::string_view database,
                                                                     std::string_view table, std::uint64_t limit);
// Every row of the table, read page by page: a statement check before each
// page, a memory charge after it.
base::Result<std::vector<SqlStoredRow>> sql_table_scan_rows(storage::Storage& s, std::string_view database,
                                                            std::string_view table);

// One intent per key: at the position of the key's first intent, with the content of its last.
std::vector<WriteIntent> sql_write_batch_build(std::vector<WriteIntent> writes);
// Builds the batch and applies it atomically; an empty set touches nothing.
base::Status sql_storage_commit_writes(storage::Storage& s, std::vector<WriteIntent> writes);

}  // namespace quorvyn::sql
