// Table references with their optional alias. The catalog is reachable only
// through the five information_schema tables, so other catalog names are refused.
#pragma once

#include <optional>
#include <string>

#include "base/error.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

struct TableReference {
  std::string name;                  // as written, optionally `schema.table`
  std::optional<std::string> alias;  // explicit, or the part after the dot of a qualified name
  bool operator==(const TableReference&) const = default;
};

base::Result<TableReference> parse_table_reference(SqlParser& p);

namespace table_ref_detail {
// The 32 clause words that end an alias (never a double-quoted word); select
// lists refuse them after AS.
bool is_clause_word(const SqlToken& t);
}  // namespace table_ref_detail

}  // namespace quorvyn::sql
