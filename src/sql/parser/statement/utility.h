// The short statements the dispatcher reads itself: TRUNCATE, SHOW, REINDEX,
// ANALYZE, EXPLAIN and CREATE TYPE / SCHEMA / DATABASE. Each reader starts
// on the statement's first word (for CREATE ...: on the word after CREATE)
// and consumes nothing after the statement.
#pragma once

#include "base/error.h"
#include "sql/ast/statement.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

base::Result<SqlStatement> sql_parse_truncate(SqlParser& p);
base::Result<SqlStatement> sql_parse_show(SqlParser& p);
base::Result<SqlStatement> sql_parse_reindex(SqlParser& p);
base::Result<SqlStatement> sql_parse_analyze(SqlParser& p);
base::Result<SqlStatement> sql_parse_explain(SqlParser& p);
// Cursor on TYPE, SCHEMA or DATABASE (CREATE already read).
base::Result<SqlStatement> sql_parse_create_object(SqlParser& p);

}  // namespace quorvyn::sql
