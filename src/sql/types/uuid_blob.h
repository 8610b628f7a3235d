// UUID and BLOB text: the accepted input spellings and the canonical output.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "sql/types/sql_value.h"

namespace quorvyn::sql {

// 32 hex digits, optionally hyphenated exactly 8-4-4-4-12, either case.
base::Result<SqlUuid> sql_uuid_parse(std::string_view text);
// 8-4-4-4-12 lower-case hex digits.
std::string sql_uuid_to_string(const SqlUuid& uuid);

// An even number of hex digits, optionally after 0x, 0X or \x.
base::Result<SqlBytes> sql_blob_parse(std::string_view text);
// "0x" and two lower-case hex digits per byte ("0x" for an empty blob).
std::string sql_blob_to_hex(const SqlBytes& bytes);

}  // namespace quorvyn::sql
