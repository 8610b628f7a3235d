#include "sql/parser/statement/statement.h"

#include <fmt/format.h>

#include "sql/parser/drop.h"
#include "sql/parser/statement/ddl/alter.h"
#include "sql/parser/statement/ddl/index.h"
#include "sql/parser/statement/ddl/table.h"
#include "sql/parser/statement/ddl/view.h"
#include "sql/parser/statement/dml/insert.h"
#include "sql/parser/statement/dml/merge.h"
#include "sql/parser/statement/dml/update_delete.h"
#include "sql/parser/statement/select_into.h"
#include "sql/parser/statement/transaction.h"
#include "sql/parser/statement/utility.h"
#include "sql/parser/statement/with.h"

namespace quorvyn::sql {
namespace dispatch_detail {

template <typename T>
base::Result<SqlStatement> wrap(base::Result<T> r) {
  if (!r) return base::fail(r.error());
  return SqlStatement{std::move(*r)};
}

base::Result<SqlStatement> unsupported(const SqlParser& p) {
  return base::fail(SqlParser::syntax_error(fmt::format("unsupported or empty statement near {}", p.next_debug())));
}

base::Result<SqlStatement> select_statement(SqlParser& p) {
  auto into = sql_extract_select_into(p);
  if (!into) return base::fail(into.error());
  auto query = sql_parse_select_or_set_query(p);
  if (!query) return base::fail(query.error());
  if (!*into) return sql_statement_from_query(std::move(*query));
  auto* select = std::get_if<Select>(&*query);
  if (select == nullptr) {
    return base::fail(SqlParser::syntax_error("SELECT ... INTO takes a single SELECT, not a set operation"));
  }
  return SqlStatement{CreateTableAs{std::move(**into), false, CreateTableAs::Query{std::move(*select), true}}};
}

// Cursor after CREATE TABLE.
base::Result<SqlStatement> create_table(SqlParser& p) {
  auto if_not_exists = parse_if_not_exists(p);
  if (!if_not_exists) return base::fail(if_not_exists.error());
  auto as = sql_parse_create_table_as(p, *if_not_exists);
  if (!as) return base::fail(as.error());
  if (*as) return SqlStatement{std::move(**as)};
  return wrap(sql_parse_create_table(p, *if_not_exists));
}

// Cursor after CREATE OR REPLACE.
base::Result<SqlStatement> create_or_replace(SqlParser& p) {
  if (!p.peek_keyword("view")) {
    return base::fail(SqlParser::syntax_error(
        "CREATE OR REPLACE applies to a VIEW only in this release; DROP the object and CREATE it again"));
  }
  p.advance();
  // IF NOT EXISTS is caught both where it belongs (after VIEW) and where it is
  // often written (after the view's name).
  const std::size_t after_name = p.peek(1) != nullptr && p.peek(1)->is_sym('.') ? 3 : 1;
  if (p.peek_keyword("if") || sql_token_is_keyword(p.peek(after_name), "if")) {
    return base::fail(SqlParser::syntax_error(
        "CREATE OR REPLACE VIEW takes no IF NOT EXISTS: it already succeeds when the view exists"));
  }
  auto view = sql_parse_create_view(p, false);
  if (!view) return base::fail(view.error());
  view->or_replace = true;
  return SqlStatement{std::move(*view)};
}

base::Result<SqlStatement> create_statement(SqlParser& p) {
  if (auto st = p.expect_keyword("create"); !st) return base::fail(st.error());
  if (p.peek_keyword("or")) {
    p.advance();
    if (auto st = p.expect_keyword("replace"); !st) return base::fail(st.error());
    return create_or_replace(p);
  }
  if (p.peek_keyword("table")) {
    p.advance();
    return create_table(p);
  }
  if (p.peek_keyword("type") || p.peek_keyword("schema") || p.peek_keyword("database")) {
    return sql_parse_create_object(p);
  }
  if (p.peek_keyword("trigger")) {
    return base::fail(SqlParser::syntax_error(fmt::format("CREATE {}", kSqlTriggerRefusal)));
  }
  if (p.peek_keyword("recursive")) {
    return base::fail(SqlParser::syntax_error(
        "RECURSIVE views, and views that begin with WITH, are not supported: a stored view is expanded into the "
        "statement that reads it, and a recursive one would expand into itself. Write WITH [RECURSIVE] name AS (...) "
        "in the statement that reads the data instead, or CREATE VIEW over a plain SELECT"));
  }
  if (p.peek_keyword("materialized")) {
    return base::fail(SqlParser::syntax_error(fmt::format("CREATE {}", kSqlMaterializedRefusal)));
  }
  if (p.peek_keyword("view")) {
    p.advance();
    auto if_not_exists = parse_if_not_exists(p);
    if (!if_not_exists) return base::fail(if_not_exists.error());
    return wrap(sql_parse_create_view(p, *if_not_exists));
  }
  bool unique = false;
  if (p.peek_keyword("unique")) {
    p.advance();
    unique = true;
  }
  if (auto st = p.expect_keyword("index"); !st) return base::fail(st.error());
  auto if_not_exists = parse_if_not_exists(p);
  if (!if_not_exists) return base::fail(if_not_exists.error());
  return wrap(sql_parse_create_index(p, unique, *if_not_exists));
}

using Reader = base::Result<SqlStatement> (*)(SqlParser&);

struct FirstWord {
  std::string_view word;
  Reader read;
};

base::Result<SqlStatement> read_alter(SqlParser& p) { return wrap(sql_parse_alter_table(p)); }

base::Result<SqlStatement> read_set(SqlParser& p) {
  if (!p.peek_keyword_after("transaction") && !p.peek_keyword_after("session")) return unsupported(p);
  return sql_parse_set_transaction(p);
}

// Every first word of the dialect; anything else is refused.
constexpr FirstWord kFirstWords[] = {
    {"select", select_statement},
    {"insert", parser_data_change_statement},
    {"update", parser_data_change_statement},
    {"delete", parser_data_change_statement},
    {"merge", parser_data_change_statement},
    {"with", sql_parse_with},
    {"create", create_statement},
    {"drop", parse_drop},
    {"alter", read_alter},
    {"truncate", sql_parse_truncate},
    {"show", sql_parse_show},
    {"reindex", sql_parse_reindex},
    {"analyze", sql_parse_analyze},
    {"explain", sql_parse_explain},
    {"begin", sql_parse_begin},
    {"start", sql_parse_start_transaction},
    {"commit", sql_parse_commit},
    {"rollback", sql_parse_rollback},
    {"savepoint", sql_parse_savepoint},
    {"release", sql_parse_release},
    {"set", read_set},
};

}  // namespace dispatch_detail

SqlStatement sql_statement_from_query(SelectOrSetQuery query) {
  if (auto* select = std::get_if<Select>(&query)) return SqlStatement{std::move(*select)};
  return SqlStatement{std::move(std::get<SetQuery>(query))};
}

base::Result<SqlStatement> parser_data_change_statement(SqlParser& p) {
  using dispatch_detail::wrap;
  if (p.peek_keyword("insert")) return wrap(sql_parse_insert(p));
  if (p.peek_keyword("update")) return wrap(sql_parse_update(p));
  if (p.peek_keyword("delete")) return wrap(sql_parse_delete(p));
  return wrap(sql_parse_merge(p));
}

void parser_skip_work_or_transaction(SqlParser& p) {
  if (p.peek_keyword("work") || p.peek_keyword("transaction")) p.advance();
}

base::Result<SqlStatement> parser_statement(SqlParser& p) {
  SqlNestingScope scope(p);
  if (!scope.status()) return base::fail(scope.status().error());
  for (const auto& entry : dispatch_detail::kFirstWords) {
    if (p.peek_keyword(entry.word)) return entry.read(p);
  }
  return dispatch_detail::unsupported(p);
}

}  // namespace quorvyn::sql
