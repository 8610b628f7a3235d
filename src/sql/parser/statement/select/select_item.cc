#include "sql/parser/statement/select/select_item.h"

#include <fmt/format.h>

#include "base/ascii_text.h"
#include "sql/ast/render.h"
#include "sql/parser/calls.h"
#include "sql/parser/expr.h"
#include "sql/parser/table_ref.h"
#include "sql/parser/window.h"

namespace quorvyn::sql {
namespace select_item_detail {

base::EngineError refuse(std::string_view msg) { return SqlParser::syntax_error(msg); }

base::Result<SelectItem> ranking_call(SqlParser& p, WindowFunc func) {
  const std::string_view name = sql_window_rank_name(func);
  p.advance();  // the name
  p.advance();  // `(`
  if (!p.peek_symbol(')')) return base::fail(refuse(fmt::format("{}() takes no arguments", name)));
  p.advance();
  if (!p.peek_keyword("over")) {
    return base::fail(refuse(fmt::format("{}() is a window function and requires an OVER clause", name)));
  }
  auto spec = parse_window_spec(p);
  if (!spec) return base::fail(spec.error());
  if (spec->frame) {
    return base::fail(refuse(fmt::format(
        "{}() does not accept a window frame: a ranking function is defined by the window ORDER BY, not by a frame",
        name)));
  }
  if (auto st = sql_refuse_operator_after_call(p, "a window function"); !st) return base::fail(st.error());
  return SelectItem{WindowCall{func, std::nullopt, std::move(*spec), std::nullopt}};
}

base::Result<SelectItem> aggregate_or_window(SqlParser& p) {
  auto agg = parse_aggregate_call(p);
  if (!agg) return base::fail(agg.error());
  if (!p.peek_keyword("over")) {
    if (auto st = sql_refuse_operator_after_call(p, "an aggregate"); !st) return base::fail(st.error());
    return SelectItem{std::move(*agg)};
  }
  if (agg->distinct) {
    return base::fail(
        refuse("COUNT(DISTINCT ...) OVER (...) is not supported: a window aggregate is accumulated over a moving "
               "frame, and a distinct count cannot be maintained that way — compute the distinct count with GROUP BY "
               "instead"));
  }
  auto spec = parse_window_spec(p);
  if (!spec) return base::fail(spec.error());
  if (auto st = sql_refuse_operator_after_call(p, "a window function"); !st) return base::fail(st.error());
  return SelectItem{WindowCall{WindowFunc{WindowFunc::Kind::Agg, agg->func}, std::move(agg->column), std::move(*spec),
                               std::move(agg->filter)}};
}

base::Result<SelectItem> read_item(SqlParser& p) {
  if (auto name = analytic_function_at(p)) {
    return base::fail(refuse(
        fmt::format("the window function {} is not supported; this engine implements ROW_NUMBER, RANK, DENSE_RANK "
                    "and COUNT/SUM/AVG/MIN/MAX over a window",
                    *name)));
  }
  if (auto rank = ranking_function_at(p)) return ranking_call(p, *rank);
  if (aggregate_kind_at(p)) return aggregate_or_window(p);
  auto e = parse_expr(p);
  if (!e) return base::fail(e.error());
  if (const auto* c = e->as<RowExpr::Column>()) return SelectItem{SelectItem::Column{c->name}};
  return SelectItem{SelectItem::Expr{std::move(*e)}};
}

}  // namespace select_item_detail

base::Result<Projected> sql_parse_select_item(SqlParser& p) {
  auto item = select_item_detail::read_item(p);
  if (!item) return base::fail(item.error());
  Projected out{std::move(*item), std::nullopt};
  if (p.peek_keyword("as")) {
    p.advance();
    const SqlToken* t = p.peek();
    if (t != nullptr && t->kind == SqlToken::Kind::Word && table_ref_detail::is_clause_word(*t)) {
      return base::fail(
          select_item_detail::refuse(fmt::format("expected an alias after `AS`, got the keyword `{}`", t->text)));
    }
    auto alias = p.expect_identifier();
    if (!alias) return base::fail(alias.error());
    out.alias = std::move(*alias);
  }
  return out;
}

base::Status sql_refuse_operator_after_call(const SqlParser& p, std::string_view context) {
  const SqlToken* t = p.peek();
  if (t == nullptr) return {};
  std::string_view op;
  if (t->kind == SqlToken::Kind::Concat) {
    op = "||";
  } else if (t->is_sym('*')) {
    op = "*";
  } else if (t->is_sym('+')) {
    op = "+";
  } else if (t->is_sym('-')) {
    op = "-";
  } else if (t->is_sym('/')) {
    op = "/";
  } else {
    return {};
  }
  return base::fail(select_item_detail::refuse(
      fmt::format("`{0}` cannot be applied to {1} in this release: the expression evaluator works one row at a time "
                  "and {1} is computed over many — project it on its own and combine the results in the caller",
                  op, context)));
}

base::Status sql_check_output_names(const std::vector<Projected>& items) {
  std::vector<std::string> seen;
  for (const auto& it : items) {
    const std::string name = sql_projected_output_name(it);
    std::string folded = base::ascii_lower(name);
    for (const auto& s : seen) {
      if (s == folded) {
        return base::fail(select_item_detail::refuse(
            fmt::format("duplicate output column `{}` in the SELECT list: two columns with the same name cannot be "
                        "told apart by name — give one of them a different `AS` alias",
                        name)));
      }
    }
    seen.push_back(std::move(folded));
  }
  return {};
}

}  // namespace quorvyn::sql
