// The SELECT query block: clauses read in their fixed order (select list,
// FROM [TABLESAMPLE], joins, WHERE, GROUP BY, HAVING, ORDER BY, LIMIT/OFFSET,
// FETCH FIRST, FOR UPDATE), then the checks that join them. Reading stops at
// the first token that does not continue the block; what follows (a set
// operator, `)`, `;`) is the caller's business.
#pragma once

#include "base/error.h"
#include "sql/ast/select.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// Cursor on the word SELECT; leaves the cursor after the block.
base::Result<Select> sql_parse_select(SqlParser& p);

}  // namespace quorvyn::sql
