// Small text helpers shared by the scalar readers.
#pragma once

#include <string_view>

namespace quorvyn::sql {

// Removes Unicode white space (ASCII and the Unicode space separators) at both ends.
std::string_view sql_trim_unicode(std::string_view text);

// True when the bytes are well-formed UTF-8.
bool sql_is_valid_utf8(std::string_view bytes);

}  // namespace quorvyn::sql
