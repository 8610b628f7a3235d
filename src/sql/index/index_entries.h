// Secondary-index entries and uniqueness guards, in SystemRecord namespace
// "sql_index:{table}:{index}":
//   entry: enc(v) 0x00 pk  -> pk
//   guard: 0x00 enc(v)     -> pk   (unique indexes only; sorts before every entry)
// NULL is never indexed. A non-NULL value the codec cannot key is refused at
// the write: leaving it out of the index would let UNIQUE accept duplicates.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "sql/index/index_schema.h"
#include "sql/storage/key_codec.h"
#include "sql/storage/row_store.h"
#include "storage/storage.h"

namespace quorvyn::sql {

std::string sql_index_namespace(const SqlIndexSchema& index);
storage::StorageKey sql_index_entry_key(const SqlIndexSchema& index, std::string_view encoded_value,
                                        std::string_view primary_key);
storage::StorageKey sql_index_guard_key(const SqlIndexSchema& index, std::string_view encoded_value);

// Entry put, then guard put for a unique index; empty for NULL; an error for a
// value without a key.
base::Result<std::vector<WriteIntent>> sql_index_entries_for_insert(const SqlIndexSchema& index, const SqlValue& value,
                                                                    std::string_view primary_key,
                                                                    SqlKeyCodecFlag binary);
// The same keys as deletes (empty for values that cannot have entries).
std::vector<WriteIntent> sql_index_entries_for_delete(const SqlIndexSchema& index, const SqlValue& value,
                                                      std::string_view primary_key, SqlKeyCodecFlag binary);

base::Result<std::vector<std::string>> sql_index_lookup(storage::Storage& s, const SqlIndexSchema& index,
                                                        const SqlValue& value, SqlKeyCodecFlag binary);
base::Result<bool> sql_index_unique_conflict(storage::Storage& s, const SqlIndexSchema& index, const SqlValue& value,
                                             const std::optional<std::string>& own_primary_key, SqlKeyCodecFlag binary);
base::Result<std::vector<std::string>> sql_index_text_prefix_scan(storage::Storage& s, const SqlIndexSchema& index,
                                                                  std::string_view prefix, SqlKeyCodecFlag binary);
base::Result<std::vector<std::pair<SqlValue, std::string>>> sql_index_scan_decode(storage::Storage& s,
                                                                                  const SqlIndexSchema& index,
                                                                                  SqlKeyCodecFlag binary);
base::Result<std::vector<WriteIntent>> sql_index_scan_all(storage::Storage& s, const SqlIndexSchema& index);

}  // namespace quorvyn::sql
