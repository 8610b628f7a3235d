// Version-1 (text) keys: a type prefix and the value as text ("int:42",
// "dec:15e1", "txt:abc"). Older databases keep their keys in this form until
// the key-codec migration rewrites them. The same text is the canonical
// equality text of a non-NULL value (hash joins, MERGE matching, shard
// routing): equal values of one kind share it, 1.5 and 1.50 included.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "sql/types/sql_value.h"

namespace quorvyn::sql {

// Fails only for NULL ("primary key cannot be NULL").
base::Result<std::string> sql_key_encode_v1(const SqlValue& value);
// Storage "cannot decode a V1 SQL key: {}" on any failure.
base::Result<SqlValue> sql_key_decode_v1(std::string_view key);
// None for NULL; the v1 key text otherwise.
std::optional<std::string> sql_value_key_text(const SqlValue& value);

}  // namespace quorvyn::sql
