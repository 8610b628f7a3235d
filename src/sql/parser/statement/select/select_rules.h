// What DISTINCT, DISTINCT ON and FOR UPDATE may be combined with. A row lock
// names one stored row, so FOR UPDATE is refused wherever output rows are not
// stored rows; DISTINCT is refused next to grouping, aggregates, windows,
// joins and literal SELECTs. None of these change the tree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "sql/ast/select.h"

namespace quorvyn::sql {

base::Status sql_check_distinct_combination(const Projection& projection, bool has_group_by, bool has_joins);
base::Status sql_check_for_update_combination(const Projection& projection, bool has_group_by, bool has_having,
                                              bool distinct, bool has_joins);
// `names` is non-empty. The leading ORDER BY keys must name the same columns
// (compared as a set, qualifiers dropped, letter case counting).
base::Status sql_check_distinct_on(const std::vector<std::string>& names, const Projection& projection,
                                   bool has_group_by, bool has_joins, const std::vector<OrderBy>& order_by,
                                   bool for_update);
// Used where a SELECT is embedded (view body, subquery, INSERT source, WITH
// query, EXPLAIN): refuses FOR UPDATE there, naming `context`.
base::Status sql_refuse_for_update_in(bool for_update, std::string_view context);

}  // namespace quorvyn::sql
