#include "sql/parser/calls.h"

#include <fmt/format.h>

#include "base/ascii_text.h"
#include "sql/ast/render.h"
#include "sql/parser/case_cast_forms.h"
#include "sql/parser/expr.h"
#include "sql/parser/volatile.h"

namespace quorvyn::sql {
namespace calls_detail {

struct AggName {
  std::string_view name;
  AggFunc func;
};

constexpr AggName kAggNames[] = {
    {"COUNT", AggFunc::Count},
    {"SUM", AggFunc::Sum},
    {"AVG", AggFunc::Avg},
    {"MIN", AggFunc::Min},
    {"MAX", AggFunc::Max},
    {"STDDEV", AggFunc::StddevSamp},
    {"STDDEV_SAMP", AggFunc::StddevSamp},
    {"STDDEV_POP", AggFunc::StddevPop},
    {"VARIANCE", AggFunc::VarSamp},
    {"VAR_SAMP", AggFunc::VarSamp},
    {"VAR_POP", AggFunc::VarPop},
    {"STRING_AGG", AggFunc::StringAgg},
    {"BOOL_AND", AggFunc::BoolAnd},
    {"EVERY", AggFunc::BoolAnd},
    {"BOOL_OR", AggFunc::BoolOr},
    {"__USER_AGGREGATE", AggFunc::Fold},
};

base::EngineError syntax(std::string_view m) { return SqlParser::syntax_error(m); }

}  // namespace calls_detail

std::string_view agg_func_canonical_name(AggFunc f) { return sql_agg_func_name(f); }

std::optional<AggFunc> aggregate_kind_at(const SqlParser& p) {
  const SqlToken* t = p.peek();
  if (t == nullptr || t->kind != SqlToken::Kind::Word || t->quoted) return std::nullopt;
  if (p.peek(1) == nullptr || !p.peek(1)->is_sym('(')) return std::nullopt;
  const std::string upper = base::ascii_upper(t->text);
  for (const auto& a : calls_detail::kAggNames) {
    if (a.name == upper) return a.func;
  }
  return std::nullopt;
}

base::Result<std::vector<RowExpr>> parse_call_arguments(SqlParser& p, std::string_view display_name) {
  if (auto st = p.expect_symbol('('); !st) return base::fail(st.error());
  if (p.peek_symbol(')')) {
    return base::fail(calls_detail::syntax(fmt::format("{}() takes at least one argument", display_name)));
  }
  std::vector<RowExpr> args;
  while (true) {
    auto e = parse_expr(p);
    if (!e) return base::fail(e.error());
    args.push_back(std::move(*e));
    if (!p.peek_symbol(',')) break;
    p.advance();
  }
  if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
  return args;
}

base::Result<RowExpr> parse_function_call(SqlParser& p) {
  using calls_detail::syntax;
  const SqlToken* t = p.peek();
  if (t == nullptr || t->kind != SqlToken::Kind::Word || p.peek(1) == nullptr || !p.peek(1)->is_sym('(')) {
    return base::fail(syntax("expected a function call"));
  }
  const std::string name = t->text;
  const std::string upper = base::ascii_upper(name);
  if (aggregate_kind_at(p)) {
    return base::fail(syntax(fmt::format(
        "the aggregate {0}(...) cannot be used inside an expression in this release: an aggregate is computed over "
        "a group of rows and an expression is evaluated against one row — project the aggregate on its own (e.g. "
        "SELECT {0}(x) ... GROUP BY ...) and combine it in the caller",
        upper)));
  }
  if (is_volatile_call_name(name)) return base::fail(refuse_volatile_call(name));
  if (is_sequence_function(name)) return base::fail(refuse_sequence_call(name));
  if (base::ascii_iequals(name, "cast")) return parse_cast(p);
  if (base::ascii_iequals(name, "extract")) return parse_extract(p);
  if (base::ascii_iequals(name, "convert")) return parse_convert(p);
  if (base::ascii_iequals(name, "coalesce")) return parse_coalesce(p);
  if (base::ascii_iequals(name, "grouping")) {
    p.advance();
    if (auto st = p.expect_symbol('('); !st) return base::fail(st.error());
    auto e = parse_expr(p);
    if (!e) return e;
    const auto* col = e->as<RowExpr::Column>();
    if (col == nullptr) return base::fail(syntax("GROUPING() takes one grouped column"));
    std::string grouped = "__gsg_" + col->name;
    if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
    return RowExpr::column(std::move(grouped));
  }
  const auto func = sql_scalar_func_lookup(name);
  if (!func) {
    return base::fail(
        syntax(fmt::format("unknown function `{}`: this dialect has {} and COALESCE", name, sql_scalar_func_list())));
  }
  p.advance();
  auto args = parse_call_arguments(p, upper);
  if (!args) return base::fail(args.error());
  const auto [min, max] = sql_scalar_func_arity(*func);
  const std::size_t n = args->size();
  if (n < min || n > max) {
    const std::string bounds = min == max ? std::to_string(min) : fmt::format("{} or {}", min, max);
    return base::fail(syntax(fmt::format("{}() takes {} argument(s), got {}", upper, bounds, n)));
  }
  return RowExpr::call(*func, std::move(*args));
}

base::Result<Aggregate> parse_aggregate_call(SqlParser& p) {
  using calls_detail::syntax;
  const auto kind = aggregate_kind_at(p);
  if (!kind) return base::fail(syntax("expected an aggregate function"));
  p.advance();
  if (auto st = p.expect_symbol('('); !st) return base::fail(st.error());
  Aggregate agg;
  agg.func = *kind;
  bool star = false;
  if (p.peek_keyword("distinct")) {
    p.advance();
    if (*kind != AggFunc::Count) {
      return base::fail(syntax(fmt::format(
          "{}(DISTINCT ...) is not supported in this release: only COUNT takes DISTINCT here. For SUM and AVG it "
          "changes the answer and this engine has no de-duplicating accumulator for them; for MIN and MAX it changes "
          "nothing, and accepting a keyword that does nothing invites the belief that it did something",
          base::ascii_upper(agg_func_canonical_name(*kind)))));
    }
    if (p.peek_symbol('*')) {
      return base::fail(syntax(
          "COUNT(DISTINCT *) is not valid: DISTINCT counts the distinct values of a column, and `*` names no column "
          "— write COUNT(*) or COUNT(DISTINCT col)"));
    }
    agg.distinct = true;
  }
  if (p.peek_symbol('*')) {
    p.advance();
    if (*kind != AggFunc::Count) return base::fail(syntax("`*` is only valid in COUNT(*)"));
    agg.func = AggFunc::CountStar;
    star = true;
  }
  if (!star) {
    auto arg = parse_expr(p);
    if (!arg) return base::fail(arg.error());
    if (const auto* col = arg->as<RowExpr::Column>()) {
      agg.column = col->name;
    } else {
      agg.column = sql_expr_to_sql(*arg);
      agg.expr = std::move(*arg);
    }
    if (*kind == AggFunc::StringAgg) {
      if (!p.peek_symbol(',')) {
        return base::fail(
            syntax("STRING_AGG is written `STRING_AGG(<text>, '<separator>')`; the separator is missing"));
      }
      p.advance();
      const SqlToken* t = p.peek();
      if (t == nullptr || t->kind != SqlToken::Kind::Str) {
        return base::fail(syntax("STRING_AGG's separator must be a string literal"));
      }
      agg.separator = t->text;
      p.advance();
    } else if (*kind == AggFunc::Fold) {
      if (auto st = p.expect_symbol(','); !st) return base::fail(st.error());
      const SqlToken* t = p.peek();
      if (t == nullptr || t->kind != SqlToken::Kind::Str) {
        return base::fail(syntax("a user aggregate's spec is a string literal"));
      }
      agg.separator = t->text;
      p.advance();
    }
  }
  if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
  if (p.peek_keyword("filter")) {
    p.advance();
    if (auto st = p.expect_symbol('('); !st) return base::fail(st.error());
    if (auto st = p.expect_keyword("where"); !st) return base::fail(st.error());
    auto cond = parse_expr(p);
    if (!cond) return base::fail(cond.error());
    if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
    agg.filter = Box<RowExpr>(std::move(*cond));
  }
  return agg;
}

}  // namespace quorvyn::sql
