#include "sql/parser/order_by.h"

#include <fmt/format.h>

#include "sql/parser/expr.h"

namespace quorvyn::sql {
namespace order_by_detail {

base::Result<OrderTarget> read_target(SqlParser& p, bool positions_and_exprs) {
  const SqlToken* t = p.peek();
  if (t != nullptr && t->kind == SqlToken::Kind::Int && t->int_value >= 0) {
    const std::int64_t n = t->int_value;
    p.advance();
    if (!positions_and_exprs) {
      return base::fail(SqlParser::syntax_error(
          fmt::format("ORDER BY {} is not supported inside OVER (...): a window's ORDER BY sorts the input rows of its "
                      "partition, which have no output positions to number — name the column instead",
                      n)));
    }
    return OrderTarget{OrderTarget::Ordinal{static_cast<std::uint64_t>(n)}};
  }
  if (!positions_and_exprs) {
    auto name = p.parse_dotted_name();
    if (!name) return base::fail(name.error());
    return OrderTarget{OrderTarget::Name{std::move(*name)}};
  }
  auto e = parse_expr(p);
  if (!e) return base::fail(e.error());
  if (const auto* c = e->as<RowExpr::Column>()) return OrderTarget{OrderTarget::Name{c->name}};
  return OrderTarget{OrderTarget::Expr{std::move(*e)}};
}

}  // namespace order_by_detail

base::Result<std::vector<OrderBy>> sql_parse_order_by(SqlParser& p, bool positions_and_exprs) {
  std::vector<OrderBy> keys;
  while (true) {
    auto target = order_by_detail::read_target(p, positions_and_exprs);
    if (!target) return base::fail(target.error());
    OrderBy key;
    key.target = std::move(*target);
    if (p.peek_keyword("desc")) {
      p.advance();
      key.dir = SortDir::Desc;
    } else if (p.peek_keyword("asc")) {
      p.advance();
    }
    if (p.peek_keyword("nulls")) {
      p.advance();
      if (p.peek_keyword("first")) {
        key.nulls = NullsOrder::First;
      } else if (p.peek_keyword("last")) {
        key.nulls = NullsOrder::Last;
      } else {
        return base::fail(SqlParser::syntax_error("expected FIRST or LAST after NULLS in ORDER BY"));
      }
      p.advance();
    }
    keys.push_back(std::move(key));
    if (!p.peek_symbol(',')) break;
    p.advance();
  }
  return keys;
}

}  // namespace quorvyn::sql
