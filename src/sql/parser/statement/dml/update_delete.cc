#include "sql/parser/statement/dml/update_delete.h"

#include <fmt/format.h>

#include <algorithm>

#include "sql/parser/expr.h"
#include "sql/parser/statement/dml/returning.h"
#include "sql/parser/statement/select/join.h"
#include "sql/parser/statement/select/where.h"
#include "sql/parser/table_ref.h"

namespace quorvyn::sql {

namespace update_delete_detail {

bool is_plain_comparison(CompareOp op) {
  switch (op) {
    case CompareOp::Eq:
    case CompareOp::Neq:
    case CompareOp::Lt:
    case CompareOp::Lte:
    case CompareOp::Gt:
    case CompareOp::Gte:
      return true;
    default:
      return false;
  }
}

base::Result<JoinCond> using_condition(SqlParser& p) {
  auto left = p.parse_dotted_name();
  if (!left) return base::fail(left.error());
  auto t = p.next_token();
  if (!t || t->kind != SqlToken::Kind::Op || !is_plain_comparison(t->op)) {
    return base::fail(SqlParser::syntax_error(
        fmt::format("DELETE ... USING WHERE expects a comparison, got {}", sql_token_opt_debug(t ? &*t : nullptr))));
  }
  JoinCond cond{std::move(*left), t->op, {}};
  const SqlToken* r = p.peek();
  if (r == nullptr || r->kind != SqlToken::Kind::Word || p.peek_keyword("true") || p.peek_keyword("false") ||
      p.peek_keyword("null")) {
    auto v = parse_value(p);
    if (!v) return base::fail(v.error());
    cond.right.operand = JoinOperand::Value{std::move(*v)};
  } else {
    auto column = p.parse_dotted_name();
    if (!column) return base::fail(column.error());
    cond.right.operand = JoinOperand::Column{std::move(*column)};
  }
  return cond;
}

// The first column equality becomes the last join's key pair when it has
// none yet; every other condition joins its extra conditions in order.
void attach_conditions(Join& last, std::vector<JoinCond> conds) {
  if (last.on_left.empty() && last.on_right.empty()) {
    auto key = std::find_if(conds.begin(), conds.end(), [](const JoinCond& c) {
      return c.op == CompareOp::Eq && std::holds_alternative<JoinOperand::Column>(c.right.operand);
    });
    if (key != conds.end()) {
      last.on_left = key->left;
      last.on_right = std::get<JoinOperand::Column>(key->right.operand).name;
      conds.erase(key);
    }
  }
  for (auto& c : conds) last.extra.push_back(std::move(c));
}

base::Status using_list(SqlParser& p, Delete& out) {
  p.advance();  // USING
  auto first = parse_table_reference(p);
  if (!first) return base::fail(first.error());
  Join lead;
  lead.kind = JoinKind::Inner;
  lead.table = TableRef{std::move(first->name), std::move(first->alias)};
  out.using_.push_back(std::move(lead));
  auto more = sql_parse_joins(p, true);
  if (!more) return base::fail(more.error());
  for (auto& j : *more) out.using_.push_back(std::move(j));
  for (const auto& j : out.using_) {
    if (j.kind != JoinKind::Inner) {
      return base::fail(SqlParser::syntax_error("DELETE ... USING supports inner joins only in this release"));
    }
  }
  if (!p.peek_keyword("where")) return {};
  auto conds = sql_parse_delete_using_where(p);
  if (!conds) return base::fail(conds.error());
  attach_conditions(out.using_.back(), std::move(*conds));
  return {};
}

}  // namespace update_delete_detail

base::Result<std::vector<Assignment>> sql_parse_set_assignments(SqlParser& p) {
  std::vector<Assignment> out;
  while (true) {
    auto column = p.expect_identifier();
    if (!column) return base::fail(column.error());
    auto t = p.next_token();
    if (!t || t->kind != SqlToken::Kind::Op || t->op != CompareOp::Eq) {
      return base::fail(
          SqlParser::syntax_error(fmt::format("expected `=` in SET, got {}", sql_token_opt_debug(t ? &*t : nullptr))));
    }
    auto value = parse_expr(p);
    if (!value) return base::fail(value.error());
    out.push_back(Assignment{std::move(*column), std::move(*value)});
    if (!p.peek_symbol(',')) return out;
    p.advance();
  }
}

base::Result<Update> sql_parse_update(SqlParser& p) {
  if (auto st = p.expect_keyword("update"); !st) return base::fail(st.error());
  Update out;
  auto table = p.parse_dotted_name_lenient();
  if (!table) return base::fail(table.error());
  out.table = std::move(*table);
  if (auto st = p.expect_keyword("set"); !st) return base::fail(st.error());
  auto assignments = sql_parse_set_assignments(p);
  if (!assignments) return base::fail(assignments.error());
  out.assignments = std::move(*assignments);
  if (p.peek_keyword("where")) {
    auto filter = sql_parse_where(p);
    if (!filter) return base::fail(filter.error());
    out.filter = std::move(*filter);
  }
  auto returning = sql_parse_returning(p);
  if (!returning) return base::fail(returning.error());
  out.returning = std::move(*returning);
  return out;
}

base::Result<Delete> sql_parse_delete(SqlParser& p) {
  if (auto st = p.expect_keyword("delete"); !st) return base::fail(st.error());
  if (auto st = p.expect_keyword("from"); !st) return base::fail(st.error());
  Delete out;
  auto table = p.parse_dotted_name_lenient();
  if (!table) return base::fail(table.error());
  out.table = std::move(*table);
  if (p.peek_keyword("using")) {
    if (auto st = update_delete_detail::using_list(p, out); !st) return base::fail(st.error());
  } else if (p.peek_keyword("where")) {
    auto filter = sql_parse_where(p);
    if (!filter) return base::fail(filter.error());
    out.filter = std::move(*filter);
  }
  auto returning = sql_parse_returning(p);
  if (!returning) return base::fail(returning.error());
  out.returning = std::move(*returning);
  return out;
}

base::Result<std::vector<JoinCond>> sql_parse_delete_using_where(SqlParser& p) {
  if (auto st = p.expect_keyword("where"); !st) return base::fail(st.error());
  std::vector<JoinCond> out;
  while (true) {
    auto cond = update_delete_detail::using_condition(p);
    if (!cond) return base::fail(cond.error());
    out.push_back(std::move(*cond));
    if (p.peek_keyword("and")) {
      p.advance();
      continue;
    }
    if (p.peek_keyword("or")) {
      return base::fail(SqlParser::syntax_error("OR in DELETE ... USING WHERE is not supported in this release"));
    }
    return out;
  }
}

}  // namespace quorvyn::sql
