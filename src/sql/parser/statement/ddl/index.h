// CREATE [UNIQUE] INDEX: columns or one expression, optionally partial.
#pragma once

#include "base/error.h"
#include "sql/ast/ddl.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// The cursor is on the index name ("CREATE [UNIQUE] INDEX [IF NOT EXISTS]" is taken).
base::Result<CreateIndex> sql_parse_create_index(SqlParser& p, bool unique, bool if_not_exists);

}  // namespace quorvyn::sql
