#include "sql/parser/order_by.h"

#include <fmt/format.h>

#include "sql/parser/expr.h"

namespace quorvyn::sql {

core::Result<std::vector<OrderBy>> parse_order_by_list(SqlParser& p, bool window_mode) {
  std::vector<OrderBy> keys;
  while (true) {
    const std::size_t start = p.cursor();
    auto e = parse_expr(p);
    if (!e) return core::fail(e.error());
    OrderBy key;
    const auto* v = e->as<RowExpr::Value>();
    if (v != nullptr && v->value.kind() == SqlValueKind::Int && p.cursor() == start + 1) {
      const std::int64_t n = v->value.as_int();
      if (window_mode) {
        return core::fail(SqlParser::syntax_error(fmt::format(
            "ORDER BY {} is not supported inside OVER (...): a window's ORDER BY sorts the input rows of its "
            "partition, which have no output positions to number — name the column instead",
            n)));
      }
      if (n < 1) {
        return core::fail(SqlParser::syntax_error(fmt::format(
            "ORDER BY {} is not a column: output positions are 1-based, so the first column is `ORDER BY 1`", n)));
      }
      key.target.target = OrderTarget::Ordinal{static_cast<std::uint64_t>(n)};
    } else if (const auto* c = e->as<RowExpr::Column>()) {
      key.target.target = OrderTarget::Name{c->name};
    } else {
      key.target.target = OrderTarget::Expr{std::move(*e)};
    }
    if (p.peek_keyword("asc")) {
      p.advance();
    } else if (p.peek_keyword("desc")) {
      p.advance();
      key.dir = SortDir::Desc;
    }
    if (p.peek_keyword("nulls")) {
      p.advance();
      if (p.peek_keyword("first")) {
        p.advance();
        key.nulls = NullsOrder::First;
      } else {
        if (auto st = p.expect_keyword("last"); !st) return core::fail(st.error());
        key.nulls = NullsOrder::Last;
      }
    }
    keys.push_back(std::move(key));
    if (!p.peek_symbol(',')) break;
    p.advance();
  }
  return keys;
}

}  // namespace quorvyn::sql
