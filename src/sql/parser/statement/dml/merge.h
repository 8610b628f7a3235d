// MERGE INTO target USING source ON equalities WHEN [NOT] MATCHED ... clauses.
#pragma once

#include "core/error.h"
#include "sql/ast/dml.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// Cursor on MERGE.
core::Result<Merge> sql_parse_merge(SqlParser& p);

}  // namespace quorvyn::sql
