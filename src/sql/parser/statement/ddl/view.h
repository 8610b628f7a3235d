// CREATE VIEW and the two CREATE TABLE forms without a column list:
// CREATE TABLE ... AS query and CREATE TABLE ... LIKE table.
#pragma once

#include <optional>

#include "base/error.h"
#include "sql/ast/ddl.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// The cursor is on the view name.
base::Result<CreateView> sql_parse_create_view(SqlParser& p, bool if_not_exists);

// The cursor is on the table name. Answers none, consuming nothing, when the
// statement is not of the AS or LIKE form (it then has a column list).
base::Result<std::optional<CreateTableAs>> sql_parse_create_table_as(SqlParser& p, bool if_not_exists);

}  // namespace quorvyn::sql
