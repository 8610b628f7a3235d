// JSON column text: one document, normalised so that two spellings of the same
// document store (and therefore compare, hash and key) identically.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"

namespace quorvyn::sql {

// Reads the whole text as one JSON document (at most 128 levels deep) and
// writes it back compact, members in byte order of their names, the last of
// repeated names kept, numbers in their shortest form.
base::Result<std::string> sql_json_text_parse(std::string_view text);

}  // namespace quorvyn::sql
