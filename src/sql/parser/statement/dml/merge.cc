#include "sql/parser/statement/dml/merge.h"

namespace quorvyn::sql {

core::Result<Merge> sql_parse_merge(SqlParser&) {
  return core::fail(SqlParser::syntax_error("MERGE is not parsed yet"));
}

}  // namespace quorvyn::sql
