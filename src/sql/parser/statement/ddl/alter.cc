#include "sql/parser/statement/ddl/alter.h"

namespace quorvyn::sql {

core::Result<AlterTable> sql_parse_alter_table(SqlParser&) {
  return core::fail(SqlParser::syntax_error("ALTER TABLE is not parsed yet"));
}

}  // namespace quorvyn::sql
