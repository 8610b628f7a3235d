// RowExpr: the one expression tree of the SQL subsystem. The parser builds it,
// statements embed it, the executor evaluates it against a row, the renderer
// writes it back as SQL and the catalog stores it as JSON. A node owns its
// children; copies are deep and equality is structural.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sql/ast/box.h"
#include "sql/ast/operators.h"
#include "sql/types/sql_value.h"

namespace quorvyn::sql {

struct RowExpr;

// One WHEN ... THEN ... arm of a searched CASE.
struct CaseBranch {
  Box<RowExpr> when;
  Box<RowExpr> then;
  bool operator==(const CaseBranch&) const = default;
};

struct RowExpr {
  // A literal, or a placeholder already bound to its value.
  struct Value {
    SqlValue value;
    bool operator==(const Value&) const = default;
  };
  // A column reference as written: `col` or `qualifier.col`.
  struct Column {
    std::string name;
    bool operator==(const Column&) const = default;
  };
  struct Binary {
    Box<RowExpr> left;
    ArithOp op;
    Box<RowExpr> right;
    bool operator==(const Binary&) const = default;
  };
  struct Not {
    Box<RowExpr> operand;
    bool operator==(const Not&) const = default;
  };
  // Comparison, pattern match or null test; IS [NOT] NULL holds a NULL value on the right.
  struct Compare {
    Box<RowExpr> left;
    CompareOp op;
    Box<RowExpr> right;
    bool operator==(const Compare&) const = default;
  };
  struct And {
    Box<RowExpr> left;
    Box<RowExpr> right;
    bool operator==(const And&) const = default;
  };
  struct Or {
    Box<RowExpr> left;
    Box<RowExpr> right;
    bool operator==(const Or&) const = default;
  };
  // String concatenation (the two-bar operator).
  struct Concat {
    Box<RowExpr> left;
    Box<RowExpr> right;
    bool operator==(const Concat&) const = default;
  };
  struct Coalesce {
    std::vector<RowExpr> args;
    bool operator==(const Coalesce&) const = default;
  };
  // Always the searched form; a simple CASE is rewritten by its parser.
  struct Case {
    std::vector<CaseBranch> branches;
    std::optional<Box<RowExpr>> otherwise;
    bool operator==(const Case&) const = default;
  };
  struct Call {
    ScalarFunc func;
    std::vector<RowExpr> args;
    bool operator==(const Call&) const = default;
  };
  struct Cast {
    Box<RowExpr> expr;
    SqlType ty;
    bool operator==(const Cast&) const = default;
  };
  struct Between {
    Box<RowExpr> operand;
    Box<RowExpr> low;
    Box<RowExpr> high;
    bool negated = false;
    bool operator==(const Between&) const = default;
  };
  struct InList {
    Box<RowExpr> operand;
    std::vector<RowExpr> list;
    bool negated = false;
    bool operator==(const InList&) const = default;
  };

  // Alternatives in their stored order (the JSON form and messages rely on it).
  using Node =
      std::variant<Value, Column, Binary, Not, Compare, And, Or, Concat, Coalesce, Case, Call, Cast, Between, InList>;
  Node node;

  bool operator==(const RowExpr&) const = default;

  template <typename T>
  bool is() const {
    return std::holds_alternative<T>(node);
  }
  template <typename T>
  const T* as() const {
    return std::get_if<T>(&node);
  }
  template <typename T>
  T* as() {
    return std::get_if<T>(&node);
  }

  // Constructors of the common shapes.
  static RowExpr value(SqlValue v) { return RowExpr{Value{std::move(v)}}; }
  static RowExpr column(std::string name) { return RowExpr{Column{std::move(name)}}; }
  static RowExpr binary(RowExpr l, ArithOp op, RowExpr r) { return RowExpr{Binary{std::move(l), op, std::move(r)}}; }
  static RowExpr negate(RowExpr x) { return RowExpr{Not{std::move(x)}}; }
  static RowExpr compare(RowExpr l, CompareOp op, RowExpr r) {
    return RowExpr{Compare{std::move(l), op, std::move(r)}};
  }
  static RowExpr and_(RowExpr l, RowExpr r) { return RowExpr{And{std::move(l), std::move(r)}}; }
  static RowExpr or_(RowExpr l, RowExpr r) { return RowExpr{Or{std::move(l), std::move(r)}}; }
  static RowExpr concat(RowExpr l, RowExpr r) { return RowExpr{Concat{std::move(l), std::move(r)}}; }
  static RowExpr call(ScalarFunc f, std::vector<RowExpr> args) { return RowExpr{Call{f, std::move(args)}}; }
  static RowExpr cast(RowExpr x, SqlType ty) { return RowExpr{Cast{std::move(x), ty}}; }
};

// Variant names in declaration order ("Value", "Column", ... "InList").
inline constexpr int kRowExprVariantCount = 14;
std::string_view row_expr_variant_name(std::size_t index);

}  // namespace quorvyn::sql
