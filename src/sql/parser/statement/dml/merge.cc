#include "sql/parser/statement/dml/merge.h"

#include <fmt/format.h>

#include "sql/parser/expr.h"
#include "sql/parser/statement/dml/returning.h"
#include "sql/parser/statement/dml/update_delete.h"
#include "sql/parser/table_ref.h"

namespace quorvyn::sql {

namespace merge_detail {

base::Result<TableRef> table(SqlParser& p) {
  auto t = parse_table_reference(p);
  if (!t) return base::fail(t.error());
  return TableRef{std::move(t->name), std::move(t->alias)};
}

base::Result<std::vector<MergeOnPair>> on_pairs(SqlParser& p) {
  std::vector<MergeOnPair> out;
  while (true) {
    auto left = p.parse_dotted_name();
    if (!left) return base::fail(left.error());
    auto t = p.next_token();
    if (!t || t->kind != SqlToken::Kind::Op || t->op != CompareOp::Eq) {
      return base::fail(SqlParser::syntax_error(
          fmt::format("MERGE ... ON is equalities between target and source columns, joined by AND; got {}",
                      sql_token_opt_debug(t ? &*t : nullptr))));
    }
    auto right = p.parse_dotted_name();
    if (!right) return base::fail(right.error());
    out.push_back(MergeOnPair{std::move(*left), std::move(*right)});
    if (!p.peek_keyword("and")) return out;
    p.advance();
  }
}

base::Result<MergeAction> insert_action(SqlParser& p) {
  if (!p.peek_keyword("insert")) {
    return base::fail(SqlParser::syntax_error("WHEN NOT MATCHED takes INSERT ... VALUES (...) or DO NOTHING"));
  }
  p.advance();
  MergeAction::Insert insert;
  if (p.peek_symbol('(')) {
    p.advance();
    std::vector<std::string> columns;
    while (true) {
      auto name = p.expect_identifier();
      if (!name) return base::fail(name.error());
      columns.push_back(std::move(*name));
      if (!p.peek_symbol(',')) break;
      p.advance();
    }
    if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
    insert.columns = std::move(columns);
  }
  if (auto st = p.expect_keyword("values"); !st) return base::fail(st.error());
  if (auto st = p.expect_symbol('('); !st) return base::fail(st.error());
  while (true) {
    auto e = parse_expr(p);
    if (!e) return base::fail(e.error());
    insert.values.push_back(std::move(*e));
    if (!p.peek_symbol(',')) break;
    p.advance();
  }
  if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
  return MergeAction{std::move(insert)};
}

base::Result<MergeAction> matched_action(SqlParser& p) {
  if (p.peek_keyword("update")) {
    p.advance();
    if (auto st = p.expect_keyword("set"); !st) return base::fail(st.error());
    auto assignments = sql_parse_set_assignments(p);
    if (!assignments) return base::fail(assignments.error());
    return MergeAction{MergeAction::Update{std::move(*assignments)}};
  }
  if (p.peek_keyword("delete")) {
    p.advance();
    return MergeAction{MergeAction::Delete{}};
  }
  return base::fail(SqlParser::syntax_error("WHEN MATCHED takes UPDATE SET ..., DELETE or DO NOTHING"));
}

base::Result<MergeClause> when_clause(SqlParser& p) {
  p.advance();  // WHEN
  MergeClause clause;
  if (p.peek_keyword("not")) {
    p.advance();
    clause.matched = false;
  }
  if (auto st = p.expect_keyword("matched"); !st) return base::fail(st.error());
  if (p.peek_keyword("and")) {
    p.advance();
    auto cond = parse_expr(p);
    if (!cond) return base::fail(cond.error());
    clause.cond = std::move(*cond);
  }
  if (auto st = p.expect_keyword("then"); !st) return base::fail(st.error());
  if (p.peek_keyword("do")) {
    p.advance();
    if (auto st = p.expect_keyword("nothing"); !st) return base::fail(st.error());
    clause.action = MergeAction{MergeAction::DoNothing{}};
    return clause;
  }
  auto action = clause.matched ? matched_action(p) : insert_action(p);
  if (!action) return base::fail(action.error());
  clause.action = std::move(*action);
  return clause;
}

}  // namespace merge_detail

base::Result<Merge> sql_parse_merge(SqlParser& p) {
  if (auto st = p.expect_keyword("merge"); !st) return base::fail(st.error());
  if (auto st = p.expect_keyword("into"); !st) return base::fail(st.error());
  Merge out;
  auto target = merge_detail::table(p);
  if (!target) return base::fail(target.error());
  out.target = std::move(*target);
  if (auto st = p.expect_keyword("using"); !st) return base::fail(st.error());
  auto source = merge_detail::table(p);
  if (!source) return base::fail(source.error());
  out.source = std::move(*source);
  if (auto st = p.expect_keyword("on"); !st) return base::fail(st.error());
  auto on = merge_detail::on_pairs(p);
  if (!on) return base::fail(on.error());
  out.on = std::move(*on);
  while (p.peek_keyword("when")) {
    auto clause = merge_detail::when_clause(p);
    if (!clause) return base::fail(clause.error());
    out.clauses.push_back(std::move(*clause));
  }
  if (out.clauses.empty()) return base::fail(SqlParser::syntax_error("MERGE needs at least one WHEN clause"));
  auto returning = sql_parse_returning(p);
  if (!returning) return base::fail(returning.error());
  out.returning = std::move(*returning);
  return out;
}

}  // namespace quorvyn::sql
