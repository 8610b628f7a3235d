// WHERE predicates whose right side is a nested SELECT. A nested SELECT is a
// single query block without FOR UPDATE. EXISTS is rewritten while parsing
// into an IN (or NotExists) test of its one correlation column, so every
// subquery predicate is a column tested against a one-column SELECT.
#pragma once

#include <string_view>

#include "base/error.h"
#include "sql/ast/box.h"
#include "sql/ast/where.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// Cursor on SELECT right after `(`; reads the SELECT and the closing `)`.
// `context` names the place in the FOR UPDATE refusal.
base::Result<Box<Select>> sql_read_where_subquery(SqlParser& p, std::string_view context);

// Cursor on EXISTS or on NOT before EXISTS.
base::Result<SubqueryPredicate> sql_parse_where_exists(SqlParser& p);

// True when `column` belongs to the subquery named `name`: it has no
// qualifier, or its qualifier equals the name byte for byte.
bool sql_exists_column_is_inner(std::string_view column, std::string_view name);

}  // namespace quorvyn::sql
