// Transaction and savepoint statements (BEGIN, START TRANSACTION, SET
// TRANSACTION, SET SESSION CHARACTERISTICS AS TRANSACTION, COMMIT, ROLLBACK
// [TO SAVEPOINT], SAVEPOINT, RELEASE) and the transaction-mode list that
// BEGIN, START and SET reduce to one isolation choice. Each reader is entered
// with the cursor on the statement's first word and stops after its last word
// or name; whatever follows is the caller's.
#pragma once

#include "base/error.h"
#include "sql/ast/statement.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// Reads modes (READ WRITE, ISOLATION LEVEL ..., optionally comma-separated)
// until a token that is not one; an empty list is the snapshot choice and the
// last ISOLATION LEVEL written wins.
base::Result<IsolationChoice> sql_parse_transaction_modes(SqlParser& p);

base::Result<SqlStatement> sql_parse_begin(SqlParser& p);
base::Result<SqlStatement> sql_parse_start_transaction(SqlParser& p);
// SET TRANSACTION ... and SET SESSION CHARACTERISTICS AS TRANSACTION ...
base::Result<SqlStatement> sql_parse_set_transaction(SqlParser& p);
base::Result<SqlStatement> sql_parse_commit(SqlParser& p);
// ROLLBACK [WORK | TRANSACTION] [TO [SAVEPOINT] name]
base::Result<SqlStatement> sql_parse_rollback(SqlParser& p);
base::Result<SqlStatement> sql_parse_savepoint(SqlParser& p);
base::Result<SqlStatement> sql_parse_release(SqlParser& p);

}  // namespace quorvyn::sql
