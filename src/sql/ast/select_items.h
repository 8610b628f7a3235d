// The select-list pieces that are not row expressions: aggregate calls,
// window calls with their OVER clause, ORDER BY keys and projected
// entries. Aggregates and window functions exist only as select items (and
// aggregates in HAVING), never inside a RowExpr.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sql/ast/row_expr.h"

namespace quorvyn::sql {

enum class AggFunc : std::uint8_t {
  CountStar,
  Count,
  Sum,
  Avg,
  Min,
  Max,
  StddevSamp,
  StddevPop,
  VarSamp,
  VarPop,
  StringAgg,
  BoolAnd,
  BoolOr,
  Fold,  // a user-defined aggregate: argument plus definition string
};

// One aggregate call of a select list or of HAVING.
struct Aggregate {
  AggFunc func = AggFunc::CountStar;
  // The argument as text: the column as written, or the argument expression
  // rendered back to SQL; absent for COUNT(*).
  std::optional<std::string> column;
  // The argument when it is not a bare column.
  std::optional<RowExpr> expr;
  bool distinct = false;
  // STRING_AGG's separator, or a user aggregate's definition string.
  std::optional<std::string> separator;
  std::optional<Box<RowExpr>> filter;
  bool operator==(const Aggregate&) const = default;
};

enum class SortDir : std::uint8_t { Asc, Desc };
enum class NullsOrder : std::uint8_t { First, Last };

// The target of one ORDER BY key.
struct OrderTarget {
  struct Name {
    std::string name;
    bool operator==(const Name&) const = default;
  };
  struct Ordinal {
    std::uint64_t position = 0;
    bool operator==(const Ordinal&) const = default;
  };
  struct Expr {
    RowExpr expr;
    bool operator==(const Expr&) const = default;
  };
  std::variant<Name, Ordinal, Expr> target;
  bool operator==(const OrderTarget&) const = default;
};

// One ORDER BY key; `nulls` is absent when NULLS FIRST/LAST was not written.
struct OrderBy {
  OrderTarget target;
  SortDir dir = SortDir::Asc;
  std::optional<NullsOrder> nulls;
  bool operator==(const OrderBy&) const = default;
};

enum class FrameUnit : std::uint8_t { Rows, Range };

// A window frame bound; the kind order matters (bounds are compared by it).
struct FrameBound {
  enum class Kind : std::uint8_t { UnboundedPreceding, Preceding, CurrentRow, Following, UnboundedFollowing };
  Kind kind = Kind::CurrentRow;
  std::uint64_t offset = 0;  // Preceding and Following only
  bool operator==(const FrameBound&) const = default;
};

struct WindowFrame {
  FrameUnit unit = FrameUnit::Rows;
  FrameBound start;
  FrameBound end;
  bool operator==(const WindowFrame&) const = default;
};

struct WindowSpec {
  std::vector<std::string> partition_by;
  std::vector<OrderBy> order_by;
  std::optional<WindowFrame> frame;
  bool operator==(const WindowSpec&) const = default;
};

// The function of a window call: a ranking function or an aggregate.
struct WindowFunc {
  enum class Kind : std::uint8_t { RowNumber, Rank, DenseRank, Agg };
  Kind kind = Kind::RowNumber;
  AggFunc agg = AggFunc::CountStar;  // Agg only
  bool operator==(const WindowFunc&) const = default;
};

struct WindowCall {
  WindowFunc func;
  std::optional<std::string> column;
  WindowSpec spec;
  std::optional<Box<RowExpr>> filter;
  bool operator==(const WindowCall&) const = default;
};

struct SelectItem {
  struct Column {
    std::string name;
    bool operator==(const Column&) const = default;
  };
  struct Expr {
    RowExpr expr;
    bool operator==(const Expr&) const = default;
  };
  std::variant<Column, Aggregate, WindowCall, Expr> item;
  bool operator==(const SelectItem&) const = default;
};

// One select-list entry.
struct Projected {
  SelectItem item;
  std::optional<std::string> alias;
  bool operator==(const Projected&) const = default;
};

}  // namespace quorvyn::sql
