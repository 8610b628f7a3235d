// The statement dispatcher: reads exactly one statement at the cursor, chosen
// by its first word, and returns it as a SqlStatement. It reads the short
// statements itself and hands the others to their own parsers with the cursor
// on their first word. It is the one place that knows every statement kind,
// and it refuses the kinds the dialect does not have. A following `;` is
// never consumed: the statement and script entries deal with it.
#pragma once

#include "base/error.h"
#include "sql/ast/statement.h"
#include "sql/parser/parser.h"
#include "sql/parser/statement/select/set_query.h"

namespace quorvyn::sql {

// Cursor on the statement's first token; on success it stands on the first
// token after the statement.
base::Result<SqlStatement> parser_statement(SqlParser& p);

// If the token at the cursor is the word WORK or TRANSACTION, consumes it.
void parser_skip_work_or_transaction(SqlParser& p);

// INSERT, UPDATE, DELETE or MERGE at the cursor, read by its own parser; also
// the body of a WITH.
base::Result<SqlStatement> parser_data_change_statement(SqlParser& p);

// The `Select` or `SetQuery` statement of a parsed query.
SqlStatement sql_statement_from_query(SelectOrSetQuery query);

}  // namespace quorvyn::sql
