// CREATE TABLE and the column-definition grammar that ALTER TABLE ... ADD
// COLUMN reuses, with the constraint pieces (name lists, REFERENCES, CHECK)
// that ALTER TABLE ... ADD shares.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "sql/ast/ddl.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// The cursor is on the table name ("CREATE TABLE [IF NOT EXISTS]" is taken);
// it ends after the closing parenthesis of the element list.
base::Result<CreateTable> sql_parse_create_table(SqlParser& p, bool if_not_exists);

// One column definition. A CHECK written in it is appended to `checks`, a
// REFERENCES to `foreign_keys`.
base::Result<ColumnDef> sql_parse_column_def(SqlParser& p, std::vector<CheckConstraint>& checks,
                                             std::vector<ForeignKey>& foreign_keys);

// The literal after DEFAULT; clock readings and expressions are refused.
base::Result<SqlValue> sql_parse_column_default(SqlParser& p, std::string_view column);

// "(" name { "," name } ")"; `label` names the clause in the message.
base::Result<std::vector<std::string>> sql_parse_name_list(SqlParser& p, std::string_view label);

// REFERENCES parent (column) and its tail.
base::Result<ForeignKey> sql_parse_references(SqlParser& p, std::optional<std::string> constraint_name,
                                              std::string column);

// The ON DELETE / ON UPDATE actions and deferrability words after REFERENCES.
base::Result<ForeignKey> sql_parse_fk_tail(SqlParser& p, std::optional<std::string> constraint_name, std::string column,
                                           std::string parent_table, std::string parent_column);

// "(" boolean expression ")".
base::Result<RowExpr> sql_parse_paren_expr(SqlParser& p);

// CAST(json_build_array(c1, ..., cn) AS text): the value of a hidden key column.
RowExpr sql_composite_key_expr(const std::vector<std::string>& columns);

// COALESCE(column + 1, 1): the value a ROWVERSION column takes on each write.
RowExpr sql_rowversion_next_expr(std::string_view column);

}  // namespace quorvyn::sql
