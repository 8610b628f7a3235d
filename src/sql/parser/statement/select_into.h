// SELECT ... INTO <table>: looked for ahead of the parse, at parenthesis
// depth zero before FROM. When found, the clause is taken out of the token
// list so that a plain SELECT remains and the dispatcher can make it a
// CREATE TABLE ... AS.
#pragma once

#include <optional>
#include <string>

#include "base/error.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// Cursor on SELECT. Returns the new table's name (one word, or two joined by
// ".") after removing INTO and the name's tokens, or no name. The cursor is
// not moved; a refusal leaves the token list unchanged.
base::Result<std::optional<std::string>> sql_extract_select_into(SqlParser& p);

}  // namespace quorvyn::sql
