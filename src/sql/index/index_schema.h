// The definition of one secondary index: the indexed columns, and for partial
// and expression indexes the conditions and expression that select and key rows.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sql/ast/row_expr.h"
#include "sql/types/sql_value_json.h"

namespace quorvyn::sql {

struct SqlIndexSchema {
  std::string database;
  std::string table;
  std::string index_name;
  std::vector<std::string> columns;
  bool unique = false;
  // A partial index whose WHERE is one conjunction: every condition must hold.
  std::vector<SqlIndexPredicate> predicate;
  // A partial index whose WHERE has several disjuncts: one conjunction per list.
  std::vector<std::vector<SqlIndexPredicate>> predicate_any;
  // The index backs a UNIQUE constraint declared DEFERRABLE [INITIALLY DEFERRED].
  bool deferrable = false;
  bool initially_deferred = false;
  // The expression of an expression index.
  std::optional<RowExpr> expr;
};

}  // namespace quorvyn::sql
