// The data-changing statements: INSERT (with ON CONFLICT), UPDATE, DELETE
// (with USING joins) and MERGE, and the RETURNING clause they share. The
// parser only builds these trees; what EXCLUDED, a conflict target or a
// RETURNING item mean is decided when the statement runs.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sql/ast/box.h"
#include "sql/ast/row_expr.h"
#include "sql/ast/select.h"
#include "sql/ast/select_items.h"
#include "sql/ast/where.h"
#include "sql/types/sql_value.h"

namespace quorvyn::sql {

// `column = value` of a SET list; the column is a bare name.
struct Assignment {
  std::string column;
  RowExpr value;
  bool operator==(const Assignment&) const = default;
};

// RETURNING * or RETURNING entries in select-list form (never aggregates or
// window calls: the clause reports each written row on its own).
struct Returning {
  struct All {
    bool operator==(const All&) const = default;
  };
  struct Items {
    std::vector<Projected> items;
    bool operator==(const Items&) const = default;
  };
  std::variant<All, Items> kind;
  bool operator==(const Returning&) const = default;
};

struct InsertSource {
  // Rows of literal values: at least one row, all as long as the first.
  struct Values {
    std::vector<std::vector<SqlValue>> rows;
    bool operator==(const Values&) const = default;
  };
  struct Query {
    Box<Select> select;
    bool operator==(const Query&) const = default;
  };
  std::variant<Values, Query> kind;
  bool operator==(const InsertSource&) const = default;
};

struct ConflictAction {
  struct Nothing {
    bool operator==(const Nothing&) const = default;
  };
  struct Update {
    std::vector<Assignment> assignments;  // at least one
    bool operator==(const Update&) const = default;
  };
  std::variant<Nothing, Update> kind;
  bool operator==(const ConflictAction&) const = default;
};

struct OnConflict {
  // The conflict columns joined by "," without spaces (`a,b`); absent when
  // no column list was written.
  std::optional<std::string> target;
  ConflictAction action;
  bool operator==(const OnConflict&) const = default;
};

struct Insert {
  std::string table;                                // name or qualifier.name
  std::optional<std::vector<std::string>> columns;  // absent without a column list
  InsertSource source;
  std::optional<OnConflict> on_conflict;
  std::optional<Returning> returning;
  bool operator==(const Insert&) const = default;
};

struct Update {
  std::string table;
  std::vector<Assignment> assignments;  // at least one
  std::optional<WhereClause> filter;
  std::optional<Returning> returning;
  bool operator==(const Update&) const = default;
};

// DELETE FROM table [USING ...]: the USING tables become inner joins and the
// WHERE after them their conditions, so `filter` is absent whenever `using_`
// holds a join.
struct Delete {
  std::string table;
  std::vector<Join> using_;
  std::optional<WhereClause> filter;
  std::optional<Returning> returning;
  bool operator==(const Delete&) const = default;
};

struct MergeAction {
  struct Update {
    std::vector<Assignment> assignments;  // at least one
    bool operator==(const Update&) const = default;
  };
  struct Delete {
    bool operator==(const Delete&) const = default;
  };
  struct Insert {
    std::optional<std::vector<std::string>> columns;
    std::vector<RowExpr> values;  // one row, at least one value
    bool operator==(const Insert&) const = default;
  };
  struct DoNothing {
    bool operator==(const DoNothing&) const = default;
  };
  std::variant<Update, Delete, Insert, DoNothing> kind;
  bool operator==(const MergeAction&) const = default;
};

struct MergeClause {
  bool matched = true;  // WHEN MATCHED; false for WHEN NOT MATCHED
  std::optional<RowExpr> cond;
  MergeAction action;
  bool operator==(const MergeClause&) const = default;
};

// One equality of the ON condition, as (left column, right column).
struct MergeOnPair {
  std::string left;
  std::string right;
  bool operator==(const MergeOnPair&) const = default;
};

struct Merge {
  TableRef target;
  TableRef source;
  std::vector<MergeOnPair> on;       // at least one
  std::vector<MergeClause> clauses;  // at least one, in the order written
  std::optional<Returning> returning;
  bool operator==(const Merge&) const = default;
};

}  // namespace quorvyn::sql
