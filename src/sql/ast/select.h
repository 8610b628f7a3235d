// The parsed SELECT record with its HAVING, join and projection forms.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sql/ast/row_expr.h"
#include "sql/ast/select_items.h"
#include "sql/ast/where.h"

namespace quorvyn::sql {

// A further HAVING term, joined to the previous one by OR when `or_` is set.
struct HavingTerm {
  bool or_ = false;
  Aggregate agg;
  CompareOp op = CompareOp::Eq;
  SqlValue value;
  bool operator==(const HavingTerm&) const = default;
};

// HAVING: the first term `agg op value`, then the further terms.
struct Having {
  Aggregate agg;
  CompareOp op = CompareOp::Eq;
  SqlValue value;
  std::vector<HavingTerm> rest;
  bool operator==(const Having&) const = default;
};

struct Join {
  enum class Kind : std::uint8_t { Inner, Left, Right, Full, Cross };
  Kind kind = Kind::Inner;
  std::string table;
  std::optional<std::string> alias;
  std::optional<RowExpr> on;
  bool operator==(const Join&) const = default;
};

struct Projection {
  struct All {
    bool operator==(const All&) const = default;
  };
  struct Columns {
    std::vector<std::string> names;
    bool operator==(const Columns&) const = default;
  };
  struct Literals {
    std::vector<SqlValue> values;
    bool operator==(const Literals&) const = default;
  };
  struct CountStar {
    bool operator==(const CountStar&) const = default;
  };
  struct Items {
    std::vector<Projected> items;
    bool operator==(const Items&) const = default;
  };
  std::variant<All, Columns, Literals, CountStar, Items> kind;
  bool operator==(const Projection&) const = default;
};

struct Select {
  Projection projection;
  std::optional<std::string> from;
  std::optional<std::string> from_alias;
  std::vector<Join> joins;
  std::optional<WhereClause> filter;
  std::vector<std::string> group_by;
  std::optional<Having> having;
  std::vector<OrderBy> order_by;
  std::optional<std::uint64_t> limit;
  bool operator==(const Select&) const = default;
};

inline bool SubqueryPredicate::operator==(const SubqueryPredicate& o) const {
  return kind == o.kind && column == o.column && op == o.op && *query == *o.query;
}

}  // namespace quorvyn::sql
