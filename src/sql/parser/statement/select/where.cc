#include "sql/parser/statement/select/where.h"

#include <fmt/format.h>

#include <utility>

#include "sql/ast/render.h"
#include "sql/ast/select.h"
#include "sql/ast/walk.h"
#include "sql/parser/expr.h"
#include "sql/parser/statement/select/subquery.h"
#include "sql/parser/window.h"

namespace quorvyn::sql {

namespace where_detail {

using Groups = std::vector<Conjunction>;
using PredGroups = std::vector<std::vector<Predicate>>;
using Kind = SqlToken::Kind;

base::Result<Groups> to_groups(PredGroups groups) {
  if (groups.size() > kSqlWhereMaxBranches) return base::fail(sql_where_cap_error());
  Groups out;
  out.reserve(groups.size());
  for (auto& g : groups) out.push_back(Conjunction{std::move(g), {}});
  return out;
}

Groups from_subquery(SubqueryPredicate sp) {
  Groups out(1);
  out[0].subqueries.push_back(std::move(sp));
  return out;
}

bool is_pattern_op(CompareOp op) {
  return op == CompareOp::Like || op == CompareOp::ILike || op == CompareOp::Regex || op == CompareOp::RegexCi;
}

bool at_quantifier(const SqlParser& p) {
  return (p.peek_keyword("any") || p.peek_keyword("some") || p.peek_keyword("all")) && p.peek(1) != nullptr &&
         p.peek(1)->is_sym('(');
}

// After `(` of a literal list: values separated by `,`, then `)`.
base::Result<std::vector<SqlValue>> value_list(SqlParser& p) {
  std::vector<SqlValue> values;
  while (true) {
    auto v = parse_value(p);
    if (!v) return base::fail(v.error());
    if (values.size() == kSqlWhereMaxBranches) return base::fail(sql_where_cap_error());
    values.push_back(std::move(*v));
    if (!p.peek_symbol(',')) break;
    p.advance();
  }
  if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
  return values;
}

// The comparison word or operator token; `got` formats the refusal.
base::Result<CompareOp> comparison_token(SqlParser& p, std::string_view prefix) {
  auto t = p.next_token();
  if (t && sql_token_is_keyword(&*t, "like")) return CompareOp::Like;
  if (t && sql_token_is_keyword(&*t, "ilike")) return CompareOp::ILike;
  if (t && t->kind == Kind::Op) return t->op;
  return base::fail(SqlParser::syntax_error(fmt::format("{}, got {}", prefix, sql_token_opt_debug(t ? &*t : nullptr))));
}

// Copies of `subject` (a column text or an expression) against each value.
struct WhereSubject {
  std::string column;
  std::optional<RowExpr> expr;

  Predicate make(CompareOp op, SqlValue v) const {
    if (expr) return sql_expr_predicate_new(sql_expr_clone(*expr), op, std::move(v));
    return sql_column_predicate_new(column, op, std::move(v));
  }
  // One group per value (IN, ANY) or one group of all values (NOT IN, ALL).
  PredGroups per_value(CompareOp op, std::vector<SqlValue> values, bool one_group) const {
    PredGroups out;
    if (one_group) out.emplace_back();
    for (auto& v : values) {
      if (one_group) {
        out[0].push_back(make(op, std::move(v)));
      } else {
        out.push_back({make(op, std::move(v))});
      }
    }
    return out;
  }
};

// IN (...) or BETWEEN after the subject, with NOT already read when `negated`.
// The IN subquery case is handled by the caller before this.
base::Result<Groups> in_list(SqlParser& p, const WhereSubject& s, bool negated) {
  auto values = value_list(p);
  if (!values) return base::fail(values.error());
  return to_groups(s.per_value(negated ? CompareOp::Neq : CompareOp::Eq, std::move(*values), negated));
}

base::Result<Groups> between(SqlParser& p, const WhereSubject& s, bool negated) {
  p.advance();  // BETWEEN
  auto low = parse_value(p);
  if (!low) return base::fail(low.error());
  if (auto st = p.expect_keyword("and"); !st) return base::fail(st.error());
  auto high = parse_value(p);
  if (!high) return base::fail(high.error());
  PredGroups groups;
  if (negated) {
    groups.push_back({s.make(CompareOp::Lt, std::move(*low))});
    groups.push_back({s.make(CompareOp::Gt, std::move(*high))});
  } else {
    groups.push_back({s.make(CompareOp::Gte, std::move(*low)), s.make(CompareOp::Lte, std::move(*high))});
  }
  return to_groups(std::move(groups));
}

Predicate compare_true(RowExpr left, CompareOp op, RowExpr right) {
  return sql_expr_predicate_new(RowExpr::compare(std::move(left), op, std::move(right)), CompareOp::Eq,
                                SqlValue::from_bool(true));
}

base::Result<Groups> column_form(SqlParser& p) {
  auto col = p.parse_dotted_name();
  if (!col) return base::fail(col.error());
  const WhereSubject s{*col, std::nullopt};
  bool negated = false;
  if (p.peek_keyword("not")) {
    p.advance();
    negated = true;
  } else if (p.peek_keyword("is")) {
    p.advance();
    const bool is_not = p.peek_keyword("not");
    if (is_not) p.advance();
    if (!p.peek_keyword("null")) return sql_parse_where_is(p, *col, is_not);
    p.advance();
    return sql_where_from_predicate(
        sql_column_predicate_new(*col, is_not ? CompareOp::IsNotNull : CompareOp::IsNull, SqlValue::null()));
  }
  if (p.peek_keyword("in")) {
    p.advance();
    if (auto st = p.expect_symbol('('); !st) return base::fail(st.error());
    if (p.peek_keyword("select")) {
      auto sub = sql_read_where_subquery(p, "a WHERE subquery");
      if (!sub) return base::fail(sub.error());
      return from_subquery(SubqueryPredicate{*col, negated ? SubqueryOp::not_in() : SubqueryOp::in(), std::move(*sub)});
    }
    return in_list(p, s, negated);
  }
  if (p.peek_keyword("between")) return between(p, s, negated);
  if (negated) {
    return base::fail(SqlParser::syntax_error(
        "expected IN or BETWEEN after NOT: a negated comparison is written with the opposite operator (`a <> 1`, not "
        "`NOT a = 1`)"));
  }
  auto op = comparison_token(p, "expected a comparison operator");
  if (!op) return base::fail(op.error());
  if (at_quantifier(p)) return sql_parse_where_quantified(p, *col, *op);
  if (p.peek_symbol('(') && p.peek_keyword_after("select")) {
    if (is_pattern_op(*op)) {
      return base::fail(
          SqlParser::syntax_error(fmt::format("{} does not support a subquery", sql_compare_op_symbol(*op))));
    }
    p.advance();
    auto sub = sql_read_where_subquery(p, "a WHERE subquery");
    if (!sub) return base::fail(sub.error());
    return from_subquery(SubqueryPredicate{*col, SubqueryOp::compare(*op), std::move(*sub)});
  }
  if (p.at_value_start()) {
    auto v = parse_value(p);
    if (!v) return base::fail(v.error());
    return sql_where_from_predicate(sql_column_predicate_new(*col, *op, std::move(*v)));
  }
  auto right = parse_concat(p);
  if (!right) return base::fail(right.error());
  return sql_where_from_predicate(compare_true(RowExpr::column(*col), *op, std::move(*right)));
}

base::Result<Groups> expression_form(SqlParser& p) {
  auto e = parse_concat(p);
  if (!e) return base::fail(e.error());
  const WhereSubject s{std::string(), std::move(*e)};
  const RowExpr& expr = *s.expr;
  bool negated = false;
  if (p.peek_keyword("not")) {
    p.advance();
    negated = true;
  } else if (p.peek_keyword("is")) {
    p.advance();
    const bool is_not = p.peek_keyword("not");
    if (is_not) p.advance();
    if (auto st = p.expect_keyword("null"); !st) return base::fail(st.error());
    return sql_where_from_predicate(s.make(is_not ? CompareOp::IsNotNull : CompareOp::IsNull, SqlValue::null()));
  }
  if (p.peek_keyword("in")) {
    p.advance();
    if (auto st = p.expect_symbol('('); !st) return base::fail(st.error());
    if (p.peek_keyword("select")) {
      return base::fail(SqlParser::syntax_error(
          "an expression IN (SELECT ...) is not supported: put the expression in the subquery, or compare a column"));
    }
    return in_list(p, s, negated);
  }
  if (p.peek_keyword("between")) return between(p, s, negated);
  if (negated) return base::fail(SqlParser::syntax_error("expected IN or BETWEEN after NOT"));
  const bool comparison_follows =
      (p.peek() != nullptr && p.peek()->kind == Kind::Op) || p.peek_keyword("like") || p.peek_keyword("ilike");
  if (!expr.is<RowExpr::Column>() && !comparison_follows) {
    return sql_where_from_predicate(s.make(CompareOp::Eq, SqlValue::from_bool(true)));
  }
  auto op = comparison_token(p, fmt::format("expected a comparison operator after `{}`", sql_expr_to_sql(expr)));
  if (!op) return base::fail(op.error());
  if (p.at_value_start()) {
    auto v = parse_value(p);
    if (!v) return base::fail(v.error());
    return sql_where_from_predicate(s.make(*op, std::move(*v)));
  }
  auto right = parse_concat(p);
  if (!right) return base::fail(right.error());
  return sql_where_from_predicate(compare_true(sql_expr_clone(expr), *op, std::move(*right)));
}

// True when the tokens after a column reference continue an arithmetic,
// cast, concatenation or JSON expression.
bool expression_continues(const SqlToken* t) {
  if (t == nullptr) return false;
  if (t->kind == Kind::Concat || t->kind == Kind::JsonOp) return true;
  if (t->kind != Kind::Sym) return false;
  switch (t->sym) {
    case '%':
    case '*':
    case '+':
    case '-':
    case '/':
    case ':':
      return true;
    default:
      return false;
  }
}

// A literal on the left is accepted only as `v op ANY|SOME|ALL (array)`.
base::Result<std::optional<Groups>> literal_quantified(SqlParser& p) {
  const std::size_t start = p.cursor();
  const std::size_t questions = p.questions_read();
  auto v = parse_value(p);
  if (!v) return base::fail(v.error());
  const SqlToken* op = p.peek();
  if (op != nullptr && op->kind == Kind::Op &&
      (sql_token_is_keyword(p.peek(1), "any") || sql_token_is_keyword(p.peek(1), "some") ||
       sql_token_is_keyword(p.peek(1), "all")) &&
      p.peek(2) != nullptr && p.peek(2)->is_sym('(')) {
    const CompareOp cmp = op->op;
    const bool all = sql_token_is_keyword(p.peek(1), "all");
    p.advance();
    p.advance();
    p.advance();
    auto groups = sql_parse_where_array_quantified(p, RowExpr::value(std::move(*v)), cmp, all);
    if (!groups) return base::fail(groups.error());
    return std::optional<Groups>(std::move(*groups));
  }
  // The literal is read again (and refused) by the column form; a `?` it took must keep its value.
  p.set_cursor(start);
  p.rewind_questions(questions);
  return std::optional<Groups>();
}

base::Result<Groups> parenthesized(SqlParser& p) {
  SqlNestingScope scope(p);
  if (!scope.status()) return base::fail(scope.status().error());
  p.advance();  // (
  auto groups = sql_parse_where_or(p);
  if (!groups) return groups;
  if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
  return groups;
}

}  // namespace where_detail

base::EngineError sql_where_cap_error() {
  return SqlParser::syntax_error(fmt::format(
      "this WHERE clause expands to more than {} OR-branches: `IN` lists and `NOT BETWEEN` each multiply the "
      "branches, and every branch is tested against every row — rewrite the largest list as a join against a table "
      "of values, or as a range",
      kSqlWhereMaxBranches));
}

std::vector<Conjunction> sql_where_from_predicate(Predicate pred) {
  std::vector<Conjunction> out(1);
  out[0].predicates.push_back(std::move(pred));
  return out;
}

base::Result<WhereClause> sql_parse_where(SqlParser& p) {
  if (auto st = p.expect_keyword("where"); !st) return base::fail(st.error());
  auto groups = sql_parse_where_or(p);
  if (!groups) return base::fail(groups.error());
  if (groups->size() > 1) {
    for (const auto& c : *groups) {
      if (c.subqueries.empty()) continue;
      return base::fail(SqlParser::syntax_error(
          "a subquery predicate (IN / NOT IN / a comparison against a SELECT) cannot be combined with OR in this "
          "release: the subquery is evaluated once for the whole statement, so its value set cannot be attached to "
          "one branch of an OR — write the branches as separate statements, or move the subquery so it applies to "
          "every branch"));
    }
  }
  if (groups->empty()) groups->emplace_back();
  return WhereClause{std::move(*groups)};
}

base::Result<std::vector<Conjunction>> sql_parse_where_or(SqlParser& p) {
  auto out = sql_parse_where_and(p);
  if (!out) return out;
  while (p.peek_keyword("or")) {
    p.advance();
    auto more = sql_parse_where_and(p);
    if (!more) return more;
    if (out->size() + more->size() > kSqlWhereMaxBranches) return base::fail(sql_where_cap_error());
    for (auto& c : *more) out->push_back(std::move(c));
  }
  return out;
}

base::Result<std::vector<Conjunction>> sql_parse_where_and(SqlParser& p) {
  auto left = sql_parse_where_factor(p);
  if (!left) return left;
  while (p.peek_keyword("and")) {
    p.advance();
    auto right = sql_parse_where_factor(p);
    if (!right) return right;
    // Each side holds at most the cap, so the product cannot overflow.
    if (left->size() * right->size() > kSqlWhereMaxBranches) return base::fail(sql_where_cap_error());
    std::vector<Conjunction> product;
    product.reserve(left->size() * right->size());
    for (const auto& l : *left) {
      for (const auto& r : *right) {
        Conjunction c = sql_conjunction_clone(l);
        for (const auto& pred : r.predicates) c.predicates.push_back(pred);
        for (const auto& sub : r.subqueries) c.subqueries.push_back(sub);
        product.push_back(std::move(c));
      }
    }
    *left = std::move(product);
  }
  return left;
}

base::Result<std::vector<Conjunction>> sql_parse_where_factor(SqlParser& p) {
  using namespace where_detail;  // NOLINT: helpers of this file
  if (p.peek_symbol('(') && p.peek_keyword_after("select")) {
    return base::fail(SqlParser::syntax_error(
        "a subquery on the left of a comparison is not supported: write the column first, as `col = (SELECT ...)`"));
  }
  if (p.peek_symbol('(')) return parenthesized(p);
  if (p.peek_keyword("not") && p.peek(1) != nullptr && p.peek(1)->is_sym('(')) {
    return base::fail(SqlParser::syntax_error(
        "NOT over a parenthesized group is not supported in WHERE: this clause is stored in disjunctive normal form, "
        "so the negation would have to be pushed into every predicate inside it (De Morgan, plus flipping each "
        "operator) - write the negated form directly: `NOT (a = 1 AND b = 2)` is `a <> 1 OR b <> 2`"));
  }
  if (auto st = refuse_window_function(p, "WHERE"); !st) return base::fail(st.error());
  if ((p.peek_keyword("not") && p.peek_keyword_after("exists")) || p.peek_keyword("exists")) {
    auto sp = sql_parse_where_exists(p);
    if (!sp) return base::fail(sp.error());
    return from_subquery(std::move(*sp));
  }
  const std::size_t start = p.cursor();
  if (p.at_value_start()) {
    auto quantified = literal_quantified(p);
    if (!quantified) return base::fail(quantified.error());
    if (*quantified) return std::move(**quantified);
  }
  const SqlToken* t = p.peek();
  if (t != nullptr && t->kind == Kind::Word && p.peek(1) != nullptr && p.peek(1)->is_sym('(')) {
    return expression_form(p);
  }
  auto probe = p.parse_dotted_name();
  const bool expression = probe && expression_continues(p.peek());
  p.set_cursor(start);
  return expression ? expression_form(p) : column_form(p);
}

base::Result<std::vector<Conjunction>> sql_parse_where_is(SqlParser& p, const std::string& column, bool negated) {
  using where_detail::to_groups;
  bool equality = !negated;
  SqlValue v;
  if (p.peek_keyword("true") || p.peek_keyword("false")) {
    auto b = parse_value(p);
    if (!b) return base::fail(b.error());
    v = std::move(*b);
  } else if (p.peek_keyword("unknown")) {
    p.advance();
    return sql_where_from_predicate(
        sql_column_predicate_new(column, negated ? CompareOp::IsNotNull : CompareOp::IsNull, SqlValue::null()));
  } else if (p.peek_keyword("distinct")) {
    p.advance();
    if (auto st = p.expect_keyword("from"); !st) return base::fail(st.error());
    auto d = parse_value(p);
    if (!d) return base::fail(d.error());
    v = std::move(*d);
    equality = negated;  // IS NOT DISTINCT FROM is an equality
  } else {
    return base::fail(
        SqlParser::syntax_error("`IS` is followed by NULL, TRUE, FALSE, UNKNOWN or DISTINCT FROM <value>"));
  }
  const bool null = v.is_null();
  if (equality) {
    if (null) return sql_where_from_predicate(sql_column_predicate_new(column, CompareOp::IsNull, SqlValue::null()));
    return sql_where_from_predicate(sql_column_predicate_new(column, CompareOp::Eq, std::move(v)));
  }
  if (null) return sql_where_from_predicate(sql_column_predicate_new(column, CompareOp::IsNotNull, SqlValue::null()));
  // A NULL column counts as distinct from every value.
  where_detail::PredGroups groups;
  groups.push_back({sql_column_predicate_new(column, CompareOp::Neq, std::move(v))});
  groups.push_back({sql_column_predicate_new(column, CompareOp::IsNull, SqlValue::null())});
  return to_groups(std::move(groups));
}

base::Result<std::vector<Conjunction>> sql_parse_where_quantified(SqlParser& p, const std::string& column,
                                                                  CompareOp op) {
  using namespace where_detail;  // NOLINT: helpers of this file
  const bool all = p.peek_keyword("all");
  p.advance();
  if (is_pattern_op(op)) {
    return base::fail(
        SqlParser::syntax_error(fmt::format("{} does not take ANY / ALL in this release", sql_compare_op_symbol(op))));
  }
  if (auto st = p.expect_symbol('('); !st) return base::fail(st.error());
  if (p.peek_keyword("select")) {
    auto sub = sql_read_where_subquery(p, "a WHERE subquery");
    if (!sub) return base::fail(sub.error());
    return from_subquery(SubqueryPredicate{column, all ? SubqueryOp::all(op) : SubqueryOp::any(op), std::move(*sub)});
  }
  if (!p.at_value_start()) return sql_parse_where_array_quantified(p, RowExpr::column(column), op, all);
  auto values = value_list(p);
  if (!values) return base::fail(values.error());
  const WhereSubject s{column, std::nullopt};
  return to_groups(s.per_value(op, std::move(*values), all));
}

base::Result<std::vector<Conjunction>> sql_parse_where_array_quantified(SqlParser& p, RowExpr left, CompareOp op,
                                                                        bool all) {
  auto array = parse_concat(p);
  if (!array) return base::fail(array.error());
  if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
  const bool member = op == CompareOp::Eq && !all;
  const bool non_member = op == CompareOp::Neq && all;
  if (!member && !non_member) {
    return base::fail(
        SqlParser::syntax_error("over an array, ANY takes `=` and ALL takes `<>`: `v = ANY(a)` or `v <> ALL(a)`"));
  }
  std::vector<RowExpr> args;
  args.push_back(std::move(*array));
  args.push_back(std::move(left));
  return sql_where_from_predicate(sql_expr_predicate_new(RowExpr::call(ScalarFunc::ArrayPosition, std::move(args)),
                                                         member ? CompareOp::IsNotNull : CompareOp::IsNull,
                                                         SqlValue::null()));
}

}  // namespace quorvyn::sql
