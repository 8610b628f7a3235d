// RETURNING, shared by INSERT, UPDATE, DELETE and MERGE.
#pragma once

#include <optional>

#include "base/error.h"
#include "sql/ast/dml.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// No clause (and nothing consumed) unless the cursor is on RETURNING.
base::Result<std::optional<Returning>> sql_parse_returning(SqlParser& p);

}  // namespace quorvyn::sql
