// The statement grammar's entry at the cursor: reads exactly one statement
// and leaves the cursor after its last token (a following `;` is not taken).
#pragma once

#include "core/error.h"
#include "sql/ast/statement.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

core::Result<SqlStatement> parse_statement_at_cursor(SqlParser& p);

}  // namespace quorvyn::sql
