#include "sql/parser/case_cast_forms.h"

#include <fmt/format.h>

#include "base/ascii_text.h"
#include "sql/parser/calls.h"
#include "sql/parser/expr.h"
#include "sql/parser/value_types.h"

namespace quorvyn::sql {

base::Result<RowExpr> parse_case(SqlParser& p) {
  if (auto st = p.expect_keyword("case"); !st) return base::fail(st.error());
  std::optional<RowExpr> operand;
  if (!p.peek_keyword("when")) {
    auto e = parse_expr(p);
    if (!e) return e;
    operand = std::move(*e);
  }
  RowExpr::Case node;
  while (p.peek_keyword("when")) {
    p.advance();
    auto cond = parse_expr(p);
    if (!cond) return cond;
    if (auto st = p.expect_keyword("then"); !st) return base::fail(st.error());
    auto result = parse_expr(p);
    if (!result) return result;
    RowExpr when = operand ? RowExpr::compare(*operand, CompareOp::Eq, std::move(*cond)) : std::move(*cond);
    node.branches.push_back(CaseBranch{std::move(when), std::move(*result)});
  }
  if (node.branches.empty()) {
    return base::fail(SqlParser::syntax_error(
        "CASE requires at least one WHEN branch, e.g. CASE WHEN qty > 0 THEN 'in stock' ELSE 'out' END"));
  }
  if (p.peek_keyword("else")) {
    p.advance();
    auto other = parse_expr(p);
    if (!other) return other;
    node.otherwise = Box<RowExpr>(std::move(*other));
  }
  if (auto st = p.expect_keyword("end"); !st) return base::fail(st.error());
  return RowExpr{std::move(node)};
}

base::Result<RowExpr> parse_cast(SqlParser& p) {
  p.advance();
  if (auto st = p.expect_symbol('('); !st) return base::fail(st.error());
  auto value = parse_expr(p);
  if (!value) return value;
  if (!p.peek_keyword("as")) {
    return base::fail(SqlParser::syntax_error("CAST is written `CAST(<expr> AS <type>)`; the `AS <type>` is missing"));
  }
  p.advance();
  auto ty = parse_value_type(p);
  if (!ty) return base::fail(ty.error());
  if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
  return RowExpr::cast(std::move(*value), *ty);
}

base::Result<RowExpr> parse_convert(SqlParser& p) {
  p.advance();
  if (auto st = p.expect_symbol('('); !st) return base::fail(st.error());
  const std::size_t saved = p.cursor();
  if (auto ty = parse_value_type(p); ty && p.peek_symbol(',')) {
    p.advance();
    auto value = parse_expr(p);
    if (!value) return value;
    if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
    return RowExpr::cast(std::move(*value), *ty);
  }
  p.set_cursor(saved);
  auto value = parse_expr(p);
  if (!value) return value;
  SqlType target = SqlType::Text;
  if (p.peek_keyword("using")) {
    p.advance();
    const SqlToken* t = p.peek();
    if (t == nullptr || t->kind != SqlToken::Kind::Word) {
      return base::fail(SqlParser::syntax_error("CONVERT(<expr> USING <charset>) names a charset"));
    }
    p.advance();
  } else {
    if (auto st = p.expect_symbol(','); !st) return base::fail(st.error());
    auto ty = parse_value_type(p);
    if (!ty) return base::fail(ty.error());
    target = *ty;
  }
  if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
  return RowExpr::cast(std::move(*value), target);
}

base::Result<RowExpr> parse_extract(SqlParser& p) {
  p.advance();
  if (auto st = p.expect_symbol('('); !st) return base::fail(st.error());
  const SqlToken* t = p.peek();
  if (t == nullptr || t->kind != SqlToken::Kind::Word) {
    return base::fail(
        SqlParser::syntax_error("EXTRACT is written `EXTRACT(<field> FROM <value>)`, e.g. EXTRACT(year FROM d)"));
  }
  std::string field = base::ascii_lower(t->text);
  p.advance();
  if (!p.peek_keyword("from")) {
    return base::fail(
        SqlParser::syntax_error("EXTRACT is written `EXTRACT(<field> FROM <value>)`; the FROM is missing"));
  }
  p.advance();
  auto source = parse_expr(p);
  if (!source) return source;
  if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
  std::vector<RowExpr> args;
  args.push_back(RowExpr::value(SqlValue::from_text(std::move(field))));
  args.push_back(std::move(*source));
  return RowExpr::call(ScalarFunc::DatePart, std::move(args));
}

base::Result<RowExpr> parse_coalesce(SqlParser& p) {
  p.advance();
  auto args = parse_call_arguments(p, "COALESCE");
  if (!args) return base::fail(args.error());
  if (args->size() < 2) {
    return base::fail(SqlParser::syntax_error(fmt::format(
        "COALESCE takes at least 2 arguments, got {} — with one argument it is that argument, so a fallback was "
        "probably meant and is missing",
        args->size())));
  }
  return RowExpr{RowExpr::Coalesce{std::move(*args)}};
}

}  // namespace quorvyn::sql
