// The entry points through which the rest of the system parses SQL text: one
// expression, one statement, or a script of statements. Each tokenizes the
// text, parses it with a fresh SqlParser and binds the caller's parameters.
#pragma once

#include <string_view>
#include <vector>

#include "base/error.h"
#include "sql/ast/row_expr.h"
#include "sql/ast/statement.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// A stand-alone expression; it takes no parameters, so placeholders are refused.
base::Result<RowExpr> sql_parse_expression(std::string_view text);
base::Result<SqlStatement> sql_parse_statement(std::string_view text, std::vector<SqlValue> positional,
                                               SqlNamedParams named);
base::Result<SqlStatement> sql_parse_statement_plain(std::string_view text);
base::Result<std::vector<SqlStatement>> sql_parse_script(std::string_view text, std::vector<SqlValue> positional,
                                                         SqlNamedParams named);
base::Result<std::vector<SqlStatement>> sql_parse_script_entry(std::string_view text, std::vector<SqlValue> positional);

}  // namespace quorvyn::sql
