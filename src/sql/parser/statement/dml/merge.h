// MERGE INTO target USING source ON equalities WHEN [NOT] MATCHED ... clauses.
#pragma once

#include "base/error.h"
#include "sql/ast/dml.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// Cursor on MERGE.
base::Result<Merge> sql_parse_merge(SqlParser& p);

}  // namespace quorvyn::sql
