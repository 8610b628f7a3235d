#include "sql/ast/where.h"

#include "sql/ast/select.h"

namespace quorvyn::sql {

Conjunction sql_conjunction_clone(const Conjunction& c) { return c; }

Predicate sql_column_predicate_new(std::string column, CompareOp op, SqlValue value) {
  return Predicate{std::move(column), op, std::move(value), std::nullopt};
}

}  // namespace quorvyn::sql
