// Clause readers of the SELECT block: FETCH FIRST, FOR UPDATE and TABLESAMPLE.
// Each consumes only its own clause.
#pragma once

#include <cstdint>

#include "base/error.h"
#include "sql/ast/select.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// Cursor on FETCH: FETCH FIRST|NEXT [n] ROW|ROWS ONLY, giving n (1 when omitted).
base::Result<std::uint64_t> sql_parse_fetch_first(SqlParser& p);
// True after FOR UPDATE [NOWAIT]; false, consuming nothing, when FOR is not at the cursor.
base::Result<bool> sql_parse_for_update(SqlParser& p);
// Cursor on TABLESAMPLE: BERNOULLI|SYSTEM (p) [REPEATABLE (seed)].
base::Result<TableSample> sql_parse_tablesample(SqlParser& p);

}  // namespace quorvyn::sql
