// INSERT INTO ... VALUES / SELECT, with ON CONFLICT and RETURNING.
#pragma once

#include "base/error.h"
#include "sql/ast/dml.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// Cursor on INSERT; leaves it after the statement's last token.
base::Result<Insert> sql_parse_insert(SqlParser& p);
// Cursor on ON.
base::Result<OnConflict> sql_parse_on_conflict(SqlParser& p);

}  // namespace quorvyn::sql
