// The parsed query block (`Select`) with its select list, joins, grouping and
// HAVING forms, and the set query that combines several blocks with UNION,
// INTERSECT and EXCEPT. Every node owns its parts; copies are deep.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sql/ast/operators.h"
#include "sql/ast/row_expr.h"
#include "sql/ast/select_items.h"
#include "sql/ast/where.h"
#include "sql/types/sql_value.h"

namespace quorvyn::sql {

struct HavingTerm;

// One HAVING comparison `agg op value`. The first comparison of a clause holds
// the further ones in `rest`, in written order; a comparison inside a
// HavingTerm has an empty `rest`.
struct Having {
  Aggregate agg;
  CompareOp op = CompareOp::Eq;
  SqlValue value;
  std::vector<HavingTerm> rest;
  bool operator==(const Having&) const;
};

// A further HAVING comparison, joined to the one before by OR when `or_` is set
// and by AND otherwise. No precedence is applied: the chain keeps written order.
struct HavingTerm {
  bool or_ = false;
  Having cond;
  bool operator==(const HavingTerm&) const = default;
};

inline bool Having::operator==(const Having& o) const {
  return agg == o.agg && op == o.op && value == o.value && rest == o.rest;
}

// A table named in FROM or in a join, with its alias (an explicit one, or the
// part after the dot of a qualified name).
struct TableRef {
  std::string table;
  std::optional<std::string> alias;
  bool operator==(const TableRef&) const = default;
};

enum class JoinKind : std::uint8_t { Inner, Left, Right, Full };

// The right side of a join condition: a column reference or a literal.
struct JoinOperand {
  struct Column {
    std::string name;
    bool operator==(const Column&) const = default;
  };
  struct Value {
    SqlValue value;
    bool operator==(const Value&) const = default;
  };
  std::variant<Column, Value> operand;
  bool operator==(const JoinOperand&) const = default;
};

// One comparison of an ON condition other than the key pair.
struct JoinCond {
  std::string left;
  CompareOp op = CompareOp::Eq;
  JoinOperand right;
  bool operator==(const JoinCond&) const = default;
};

// One join after the FROM table. The key pair (`on_left` = `on_right`) is the
// first column equality of the ON condition; both are empty when there is
// none (comma joins, CROSS JOIN, or no such equality). Other comparisons stay
// in `extra`, in written order.
struct Join {
  JoinKind kind = JoinKind::Inner;
  TableRef table;
  std::string on_left;
  std::string on_right;
  std::vector<JoinCond> extra;
  bool operator==(const Join&) const = default;
};

// The select list.
struct Projection {
  struct All {
    bool operator==(const All&) const = default;
  };
  // Plain column references without aliases.
  struct Columns {
    std::vector<std::string> names;
    bool operator==(const Columns&) const = default;
  };
  // A SELECT of literal values only, without FROM.
  struct Literals {
    std::vector<SqlValue> values;
    bool operator==(const Literals&) const = default;
  };
  // Exactly COUNT(*) over ungrouped, unjoined rows.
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

// TABLESAMPLE of the FROM table; the rate is in hundred-thousandths (percent x 1000).
struct TableSample {
  std::string method;  // "BERNOULLI" or "SYSTEM"
  std::uint32_t per_100k = 0;
  std::uint64_t seed = 0;  // 0 when REPEATABLE was not written
  bool operator==(const TableSample&) const = default;
};

struct Select {
  std::optional<TableSample> sample;
  // The expanded sets of GROUPING SETS, CUBE or ROLLUP; absent for a plain GROUP BY.
  std::optional<std::vector<std::vector<std::string>>> grouping_sets;
  std::vector<std::string> distinct_on;
  bool distinct = false;  // SELECT DISTINCT without ON
  Projection projection;
  std::optional<std::string> from;
  std::optional<std::string> from_alias;
  std::vector<Join> joins;
  std::optional<WhereClause> filter;
  // The grouping columns; with grouping sets, the union of their columns.
  std::vector<std::string> group_by;
  std::optional<Having> having;
  std::vector<OrderBy> order_by;
  std::optional<std::uint64_t> limit;  // LIMIT n or FETCH FIRST n ROWS ONLY
  std::optional<std::uint64_t> offset;
  bool for_update = false;
  bool operator==(const Select&) const = default;
};

enum class SetOp : std::uint8_t { Union, UnionAll, Intersect, Except };

// Query blocks combined by set operators, kept flat in written order:
// ops[i] stands between branches[i] and branches[i + 1]. ORDER BY, LIMIT and
// OFFSET written after the last branch apply to the whole result and live
// here, never on a branch.
struct SetQuery {
  std::vector<Select> branches;
  std::vector<SetOp> ops;
  std::vector<OrderBy> order_by;
  std::optional<std::uint64_t> limit;
  std::optional<std::uint64_t> offset;
  bool operator==(const SetQuery&) const = default;
};

// A whole-statement query: one block, or a set query.
using SelectOrSetQuery = std::variant<Select, SetQuery>;

// A deep copy: every list, text, value, expression and nested subquery is
// duplicated, so the copy shares nothing with `s`.
Select sql_select_clone(const Select& s);

}  // namespace quorvyn::sql
