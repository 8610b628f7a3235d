// WITH: named queries (common table expressions) and the one statement that
// reads them. The body is a whole statement, so it is only declared here and
// held in a Box; `With`'s equality lives beside `SqlStatement`.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sql/ast/box.h"
#include "sql/ast/select.h"

namespace quorvyn::sql {

struct SqlStatement;

// The step after UNION [ALL] of the one recursive shape accepted.
struct RecursiveStep {
  Select select;
  bool all = false;  // UNION ALL rather than UNION
  bool operator==(const RecursiveStep&) const = default;
};

struct Cte {
  std::string name;
  std::optional<std::vector<std::string>> columns;  // absent when none were written
  Select select;                                    // for a recursive query, its base SELECT
  std::optional<RecursiveStep> recursive;
  // Absent when neither keyword was written; true for MATERIALIZED and for
  // every recursive query; false for NOT MATERIALIZED.
  std::optional<bool> materialized;
  bool operator==(const Cte&) const = default;
};

struct With {
  std::vector<Cte> ctes;
  Box<SqlStatement> body;
  bool operator==(const With& o) const;
};

}  // namespace quorvyn::sql
