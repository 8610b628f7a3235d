// WITH [RECURSIVE] name [(columns)] AS [[NOT] MATERIALIZED] (SELECT ...), ...
// followed by one SELECT (or set query), INSERT, UPDATE, DELETE or MERGE.
// A recursive query is accepted in one shape: a base SELECT and one step
// joined by UNION [ALL]. A query that is not materialized must also pass the
// stored-view body rules, since it is expanded into the statement like a view.
#pragma once

#include "base/error.h"
#include "sql/ast/statement.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// Cursor on WITH; on success the cursor stands after the body statement.
base::Result<SqlStatement> sql_parse_with(SqlParser& p);

}  // namespace quorvyn::sql
