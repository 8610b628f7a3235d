#include "sql/parser/statement/dml/insert.h"

#include <fmt/format.h>

#include "sql/parser/expr.h"
#include "sql/parser/statement/dml/returning.h"
#include "sql/parser/statement/dml/update_delete.h"
#include "sql/parser/statement/select/select.h"
#include "sql/parser/statement/select/select_rules.h"
#include "sql/parser/statement/select/set_query.h"

namespace quorvyn::sql {

namespace insert_detail {

// After an item of a parenthesized list: true when `,` continues it, false at `)`.
base::Result<bool> list_continues(SqlParser& p) {
  auto t = p.next_token();
  if (t && t->is_sym(',')) return true;
  if (t && t->is_sym(')')) return false;
  return base::fail(
      SqlParser::syntax_error(fmt::format("expected `,` or `)`, got {}", sql_token_opt_debug(t ? &*t : nullptr))));
}

base::Result<std::vector<std::string>> column_list(SqlParser& p) {
  p.advance();  // (
  std::vector<std::string> names;
  while (true) {
    auto name = p.expect_identifier();
    if (!name) return base::fail(name.error());
    names.push_back(std::move(*name));
    auto more = list_continues(p);
    if (!more) return base::fail(more.error());
    if (!*more) return names;
  }
}

base::Result<InsertSource> query_source(SqlParser& p) {
  auto select = sql_parse_select(p);
  if (!select) return base::fail(select.error());
  if (auto st = sql_refuse_set_operation_here(p); !st) return base::fail(st.error());
  if (auto st = sql_refuse_for_update_in(select->for_update, "INSERT ... SELECT"); !st) return base::fail(st.error());
  return InsertSource{InsertSource::Query{std::move(*select)}};
}

base::Result<InsertSource> values_source(SqlParser& p) {
  if (auto st = p.expect_keyword("values"); !st) return base::fail(st.error());
  InsertSource::Values values;
  while (true) {
    if (auto st = p.expect_symbol('('); !st) return base::fail(st.error());
    std::vector<SqlValue> row;
    while (true) {
      auto v = parse_value(p);
      if (!v) return base::fail(v.error());
      row.push_back(std::move(*v));
      auto more = list_continues(p);
      if (!more) return base::fail(more.error());
      if (!*more) break;
    }
    if (!values.rows.empty() && row.size() != values.rows.front().size()) {
      return base::fail(SqlParser::syntax_error(
          fmt::format("every VALUES tuple must have the same number of values: tuple 1 has {}, tuple {} has {}",
                      values.rows.front().size(), values.rows.size() + 1, row.size())));
    }
    values.rows.push_back(std::move(row));
    if (!p.peek_symbol(',')) break;
    p.advance();
  }
  return InsertSource{std::move(values)};
}

}  // namespace insert_detail

base::Result<Insert> sql_parse_insert(SqlParser& p) {
  if (auto st = p.expect_keyword("insert"); !st) return base::fail(st.error());
  if (auto st = p.expect_keyword("into"); !st) return base::fail(st.error());
  Insert out;
  auto table = p.parse_dotted_name_lenient();
  if (!table) return base::fail(table.error());
  out.table = std::move(*table);
  if (p.peek_symbol('(')) {
    auto columns = insert_detail::column_list(p);
    if (!columns) return base::fail(columns.error());
    out.columns = std::move(*columns);
  }
  auto source = p.peek_keyword("select") || p.peek_keyword("with") ? insert_detail::query_source(p)
                                                                   : insert_detail::values_source(p);
  if (!source) return base::fail(source.error());
  out.source = std::move(*source);
  if (p.peek_keyword("on")) {
    auto conflict = sql_parse_on_conflict(p);
    if (!conflict) return base::fail(conflict.error());
    out.on_conflict = std::move(*conflict);
  }
  auto returning = sql_parse_returning(p);
  if (!returning) return base::fail(returning.error());
  out.returning = std::move(*returning);
  return out;
}

base::Result<OnConflict> sql_parse_on_conflict(SqlParser& p) {
  if (auto st = p.expect_keyword("on"); !st) return base::fail(st.error());
  if (p.peek_keyword("duplicate")) {
    return base::fail(SqlParser::syntax_error(
        "ON DUPLICATE KEY UPDATE is MySQL's spelling; write ON CONFLICT (<key>) DO UPDATE SET c = EXCLUDED.c"));
  }
  if (auto st = p.expect_keyword("conflict"); !st) return base::fail(st.error());
  if (p.peek_keyword("on")) {
    return base::fail(
        SqlParser::syntax_error("ON CONFLICT ON CONSTRAINT is not supported; name the column, as ON CONFLICT (c)"));
  }
  OnConflict out;
  if (p.peek_symbol('(')) {
    p.advance();
    std::string target;
    while (true) {
      auto name = p.expect_identifier();
      if (!name) return base::fail(name.error());
      if (!target.empty()) target += ',';
      target += *name;
      if (!p.peek_symbol(',')) break;
      p.advance();
    }
    if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
    out.target = std::move(target);
  }
  if (auto st = p.expect_keyword("do"); !st) return base::fail(st.error());
  if (p.peek_keyword("nothing")) {
    p.advance();
    out.action = ConflictAction{ConflictAction::Nothing{}};
    return out;
  }
  if (auto st = p.expect_keyword("update"); !st) return base::fail(st.error());
  if (auto st = p.expect_keyword("set"); !st) return base::fail(st.error());
  auto assignments = sql_parse_set_assignments(p);
  if (!assignments) return base::fail(assignments.error());
  if (p.peek_keyword("where")) {
    return base::fail(SqlParser::syntax_error(
        "ON CONFLICT ... DO UPDATE ... WHERE is not supported in this release; the update applies to every "
        "conflicting row"));
  }
  out.action = ConflictAction{ConflictAction::Update{std::move(*assignments)}};
  return out;
}

}  // namespace quorvyn::sql
