// The column pieces of ALTER TABLE: ADD COLUMN, ALTER COLUMN ... TYPE, and the
// refusal of constraint suffixes that an added constraint cannot honour.
#pragma once

#include <string_view>

#include "base/error.h"
#include "sql/ast/ddl.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// The cursor is on the column name; `table` is used only in messages.
base::Result<AlterAction::AddColumn> sql_parse_add_column(SqlParser& p, std::string_view table);

// Refuses DEFERRABLE / INITIALLY / NOT [VALID] at the cursor; consumes nothing.
base::Status sql_refuse_constraint_suffix(const SqlParser& p);

// The cursor is on TYPE.
base::Result<AlterAction::AlterType> sql_parse_alter_column_type(SqlParser& p, std::string column);

}  // namespace quorvyn::sql
