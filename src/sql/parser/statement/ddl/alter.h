// ALTER TABLE: one table and exactly one action.
#pragma once

#include "base/error.h"
#include "sql/ast/ddl.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// The cursor is on the word ALTER; it ends after the action.
base::Result<AlterTable> sql_parse_alter_table(SqlParser& p);

}  // namespace quorvyn::sql
