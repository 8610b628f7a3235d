#include "sql/parser/statement/with.h"

#include <fmt/format.h>

#include "sql/parser/drop.h"
#include "sql/parser/statement/select/select.h"
#include "sql/parser/statement/select/select_rules.h"
#include "sql/parser/statement/select/set_query.h"
#include "sql/parser/statement/statement.h"

namespace quorvyn::sql {
namespace with_detail {

constexpr std::string_view kWithContext = "a WITH query";

base::Result<std::vector<std::string>> read_column_names(SqlParser& p) {
  p.advance();  // (
  std::vector<std::string> columns;
  auto first = p.expect_identifier();
  if (!first) return base::fail(first.error());
  columns.push_back(std::move(*first));
  while (p.peek_symbol(',')) {
    p.advance();
    auto next = p.expect_identifier();
    if (!next) return base::fail(next.error());
    columns.push_back(std::move(*next));
  }
  if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
  return columns;
}

base::Result<std::optional<bool>> read_materialized(SqlParser& p) {
  if (p.peek_keyword("not")) {
    p.advance();
    if (auto st = p.expect_keyword("materialized"); !st) return base::fail(st.error());
    return std::optional<bool>{false};
  }
  if (p.peek_keyword("materialized")) {
    p.advance();
    return std::optional<bool>{true};
  }
  return std::optional<bool>{};
}

// After the base SELECT, cursor on UNION.
base::Status read_recursive_step(SqlParser& p, Cte& cte) {
  if (cte.materialized == false) {
    return base::fail(SqlParser::syntax_error(
        fmt::format("WITH RECURSIVE `{}` cannot be NOT MATERIALIZED: a query that reads its own rows has to be "
                    "evaluated into them",
                    cte.name)));
  }
  p.advance();  // UNION
  RecursiveStep step;
  if (p.peek_keyword("all")) {
    p.advance();
    step.all = true;
  }
  auto second = sql_parse_select(p);
  if (!second) return base::fail(second.error());
  if (auto st = sql_refuse_set_operation_here(p); !st) return st;
  if (auto st = sql_refuse_for_update_in(cte.select.for_update, kWithContext); !st) return st;
  if (auto st = sql_refuse_for_update_in(second->for_update, kWithContext); !st) return st;
  if (auto st = p.expect_symbol(')'); !st) return st;
  step.select = std::move(*second);
  cte.recursive = std::move(step);
  cte.materialized = true;
  return {};
}

base::Status finish_plain_query(SqlParser& p, Cte& cte) {
  if (auto st = sql_refuse_set_operation_here(p); !st) return st;
  if (auto st = sql_refuse_for_update_in(cte.select.for_update, kWithContext); !st) return st;
  if (auto st = p.expect_symbol(')'); !st) return st;
  if (cte.select.from == cte.name) {
    return base::fail(SqlParser::syntax_error(
        fmt::format("`{}` reads itself: WITH RECURSIVE is not supported in this release", cte.name)));
  }
  if (cte.materialized == true) return {};
  auto checked = check_view_body(std::move(cte.select));
  if (auto* refusal = std::get_if<std::string>(&checked)) {
    return base::fail(SqlParser::syntax_error(fmt::format("WITH `{}`: {}", cte.name, *refusal)));
  }
  cte.select = std::move(std::get<Select>(checked));
  return {};
}

base::Result<Cte> read_cte(SqlParser& p, bool recursive_mode, const std::vector<Cte>& earlier) {
  Cte cte;
  auto name = p.expect_identifier();
  if (!name) return base::fail(name.error());
  cte.name = std::move(*name);
  for (const Cte& e : earlier) {
    if (e.name == cte.name) {
      return base::fail(SqlParser::syntax_error(fmt::format("WITH names `{}` twice", cte.name)));
    }
  }
  if (p.peek_symbol('(')) {
    auto columns = read_column_names(p);
    if (!columns) return base::fail(columns.error());
    cte.columns = std::move(*columns);
  }
  if (auto st = p.expect_keyword("as"); !st) return base::fail(st.error());
  auto materialized = read_materialized(p);
  if (!materialized) return base::fail(materialized.error());
  cte.materialized = *materialized;
  if (auto st = p.expect_symbol('('); !st) return base::fail(st.error());
  auto select = sql_parse_select(p);
  if (!select) return base::fail(select.error());
  cte.select = std::move(*select);
  auto st = recursive_mode && p.peek_keyword("union") ? read_recursive_step(p, cte) : finish_plain_query(p, cte);
  if (!st) return base::fail(st.error());
  return cte;
}

base::Result<SqlStatement> read_body(SqlParser& p) {
  if (p.peek_keyword("select")) {
    auto q = sql_parse_select_or_set_query(p);
    if (!q) return base::fail(q.error());
    return sql_statement_from_query(std::move(*q));
  }
  if (p.peek_keyword("insert") || p.peek_keyword("update") || p.peek_keyword("delete") || p.peek_keyword("merge")) {
    return parser_data_change_statement(p);
  }
  return base::fail(SqlParser::syntax_error(
      fmt::format("WITH is followed by SELECT, INSERT, UPDATE, DELETE or MERGE, got {}", p.next_debug())));
}

}  // namespace with_detail

base::Result<SqlStatement> sql_parse_with(SqlParser& p) {
  SqlNestingScope scope(p);
  if (!scope.status()) return base::fail(scope.status().error());
  if (auto st = p.expect_keyword("with"); !st) return base::fail(st.error());
  bool recursive_mode = false;
  if (p.peek_keyword("recursive")) {
    p.advance();
    recursive_mode = true;
  }
  std::vector<Cte> ctes;
  while (true) {
    auto cte = with_detail::read_cte(p, recursive_mode, ctes);
    if (!cte) return base::fail(cte.error());
    ctes.push_back(std::move(*cte));
    if (!p.peek_symbol(',')) break;
    p.advance();
  }
  auto body = with_detail::read_body(p);
  if (!body) return body;
  return SqlStatement{With{std::move(ctes), std::move(*body)}};
}

}  // namespace quorvyn::sql
