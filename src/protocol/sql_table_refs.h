// Which tables a SQL text refers to, found by a keyword scan rather than a
// parse: it never fails. Comments are skipped, quoted identifiers follow SQL
// quoting (a doubled quote inside stands for one), string literals produce
// nothing. A name is taken after FROM (and its comma list), JOIN, INTO, VIEW,
// TABLE, UPDATE, TRUNCATE and the ON of CREATE INDEX; only the part after the
// last dot, lowercased.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorvyn::protocol {

struct SqlTableScan {
  std::vector<std::string> tables;  // sorted, distinct
  // False when the text may touch a table the scan could not name (a table
  // after USING, an unterminated quote or comment, a statement such as COPY or
  // CALL that reaches tables by other means). Confinement checks refuse then.
  bool complete = true;
};

SqlTableScan proto_sql_table_scan(std::string_view sql);
// The sorted distinct table names alone.
std::vector<std::string> proto_sql_table_refs(std::string_view sql);

// True when the text holds the words DROP and DATABASE one right after the
// other (any letter case; comments count as white space).
bool proto_sql_is_drop_database(std::string_view sql);

}  // namespace quorvyn::protocol
