#include "sql/ast/select.h"

namespace quorvyn::sql {

// Every part of a Select is held by value or in a Box, whose copy is deep, so
// the member-wise copy already duplicates nested subqueries and expressions.
Select sql_select_clone(const Select& s) { return Select(s); }

}  // namespace quorvyn::sql
