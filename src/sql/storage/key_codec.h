// Version-2 (binary, order-preserving) keys of SQL values, the choice between
// the two key codecs by the database's codec flag, and the storage address of
// a row. A v2 key is a type tag (0x01..0x0C) and a body whose unsigned byte
// order equals the value order; byte strings are escaped (0x00 -> 0x00 0xFF)
// and end in 0x00 0x00, so keys are self-delimiting.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "sql/types/sql_value.h"
#include "storage/key.h"

namespace quorvyn::sql {

// The binary codec flag: true for version 2, false for version-1 text keys.
using SqlKeyCodecFlag = bool;

// Fails for NULL and for a DECIMAL that does not fit 128 bits at 18 decimal places.
base::Result<std::string> sql_key_value_encode(const SqlValue& value);
// The value of exactly one complete v2 key ("malformed key encoding: {}").
base::Result<SqlValue> sql_key_value_decode(std::string_view key);

// The key of a value under the selected codec, or the reason it has none
// (NULL, or a DECIMAL too large to be a key). Writes that must index a value
// use this and refuse the write on error rather than leave the value unindexed.
base::Result<std::string> sql_index_key_encode_checked(SqlKeyCodecFlag binary, const SqlValue& value);
// The same without the reason: none for NULL and for values with no key.
std::optional<std::string> sql_index_key_encode(SqlKeyCodecFlag binary, const SqlValue& value);

// tag, escaped content, 0x00 0x00.
std::string sql_key_escape_bytes(std::uint8_t tag, std::string_view content);
// Inverse for a JSON or BLOB body that must end exactly at its terminator.
base::Result<std::string> sql_key_unescape_bytes(std::string_view body);

// Where a row lives: model SqlRow, namespace "sql:{table}", key = primary-key bytes.
storage::StorageKey sql_row_address(std::string_view database, std::string_view table, std::string_view key);
std::string sql_table_namespace(std::string_view table);

}  // namespace quorvyn::sql
