#include "sql/parser/statement/utility.h"

#include <algorithm>

#include <fmt/format.h>

#include "sql/parser/drop.h"
#include "sql/parser/statement/select/select.h"
#include "sql/parser/statement/select/select_rules.h"
#include "sql/parser/statement/select/set_query.h"

namespace quorvyn::sql {
namespace utility_detail {

// FROM or IN, then a table name; none when neither word follows.
base::Result<std::optional<std::string>> optional_from_table(SqlParser& p) {
  if (!p.peek_keyword("from") && !p.peek_keyword("in")) return std::optional<std::string>{};
  p.advance();
  auto table = p.parse_dotted_name_lenient();
  if (!table) return base::fail(table.error());
  return std::optional<std::string>{std::move(*table)};
}

// The labels of AS ENUM ( 'a', 'b', ... ), cursor after ENUM.
base::Result<std::vector<std::string>> read_enum_labels(SqlParser& p) {
  if (auto st = p.expect_symbol('('); !st) return base::fail(st.error());
  std::vector<std::string> labels;
  while (true) {
    auto label = p.next_token();
    if (!label || label->kind != SqlToken::Kind::Str) {
      return base::fail(SqlParser::syntax_error(
          fmt::format("an enum label is a string literal, got {}", sql_token_opt_debug(label ? &*label : nullptr))));
    }
    if (std::find(labels.begin(), labels.end(), label->text) != labels.end()) {
      return base::fail(SqlParser::syntax_error(fmt::format("enum label '{}' is listed twice", label->text)));
    }
    labels.push_back(std::move(label->text));
    auto sep = p.next_token();
    if (sep && sep->is_sym(',')) continue;
    if (sep && sep->is_sym(')')) return labels;
    return base::fail(SqlParser::syntax_error(
        fmt::format("expected `,` or `)`, got {}", sql_token_opt_debug(sep ? &*sep : nullptr))));
  }
}

}  // namespace utility_detail

base::Result<SqlStatement> sql_parse_truncate(SqlParser& p) {
  if (auto st = p.expect_keyword("truncate"); !st) return base::fail(st.error());
  if (p.peek_keyword("table")) p.advance();
  auto table = p.parse_dotted_name_lenient();
  if (!table) return base::fail(table.error());
  if (p.peek_symbol(',')) {
    return base::fail(SqlParser::syntax_error(
        "TRUNCATE takes one table in this release: each table is emptied as its own atomic batch, and a list would "
        "have to define what happens when the third fails after the first two are gone. Write one statement per "
        "table, inside a transaction if they must go together"));
  }
  if (p.peek_keyword("restart") || p.peek_keyword("continue")) {
    return base::fail(SqlParser::syntax_error(
        "TRUNCATE ... RESTART IDENTITY / CONTINUE IDENTITY is not supported: TRUNCATE leaves a sequence where it is. "
        "Write TRUNCATE TABLE <table>, with CASCADE to empty the tables that refer to it too"));
  }
  bool cascade = false;
  if (p.peek_keyword("cascade")) {
    p.advance();
    cascade = true;
  } else if (p.peek_keyword("restrict")) {
    p.advance();
  }
  if (p.peek_symbol(',')) {
    return base::fail(SqlParser::syntax_error(
        "TRUNCATE takes one table in this release; with CASCADE it empties the tables that refer to that one as "
        "well"));
  }
  return SqlStatement{Truncate{std::move(*table), cascade}};
}

base::Result<SqlStatement> sql_parse_show(SqlParser& p) {
  if (auto st = p.expect_keyword("show"); !st) return base::fail(st.error());
  if (p.peek_keyword("views")) {
    p.advance();
    return SqlStatement{ShowViews{}};
  }
  if (p.peek_keyword("tables")) {
    p.advance();
    return SqlStatement{ShowTables{}};
  }
  if (p.peek_keyword("columns") || p.peek_keyword("fields")) {
    p.advance();
    if (!p.peek_keyword("from") && !p.peek_keyword("in")) {
      return base::fail(
          SqlParser::syntax_error("SHOW COLUMNS names the object it describes, as `SHOW COLUMNS FROM <table>`"));
    }
    auto table = utility_detail::optional_from_table(p);
    if (!table) return base::fail(table.error());
    return SqlStatement{ShowColumns{std::move(**table)}};
  }
  if (p.peek_keyword("indexes") || p.peek_keyword("index")) {
    p.advance();
    auto table = utility_detail::optional_from_table(p);
    if (!table) return base::fail(table.error());
    return SqlStatement{ShowIndexes{std::move(*table)}};
  }
  if (p.peek_keyword("constraints")) {
    p.advance();
    auto table = utility_detail::optional_from_table(p);
    if (!table) return base::fail(table.error());
    return SqlStatement{ShowConstraints{std::move(*table)}};
  }
  return base::fail(SqlParser::syntax_error(
      "SHOW TABLES, SHOW VIEWS, SHOW COLUMNS FROM <table>, SHOW INDEXES [FROM <table>] and SHOW CONSTRAINTS [FROM "
      "<table>] are the supported SHOW statements; the catalog is otherwise read through the storage API"));
}

base::Result<SqlStatement> sql_parse_reindex(SqlParser& p) {
  if (auto st = p.expect_keyword("reindex"); !st) return base::fail(st.error());
  if (p.peek_keyword("index")) {
    p.advance();
    auto name = p.expect_identifier();
    if (!name) return base::fail(name.error());
    return SqlStatement{ReindexTarget{ReindexTarget::Kind::Index, std::move(*name)}};
  }
  if (p.peek_keyword("table")) {
    p.advance();
    auto table = p.parse_dotted_name_lenient();
    if (!table) return base::fail(table.error());
    return SqlStatement{ReindexTarget{ReindexTarget::Kind::Table, std::move(*table)}};
  }
  return base::fail(SqlParser::syntax_error("REINDEX is written REINDEX INDEX <name> or REINDEX TABLE <table>"));
}

base::Result<SqlStatement> sql_parse_analyze(SqlParser& p) {
  if (auto st = p.expect_keyword("analyze"); !st) return base::fail(st.error());
  auto table = p.parse_dotted_name_lenient();
  if (!table) return base::fail(table.error());
  return SqlStatement{Analyze{std::move(*table)}};
}

base::Result<SqlStatement> sql_parse_explain(SqlParser& p) {
  if (auto st = p.expect_keyword("explain"); !st) return base::fail(st.error());
  bool cost = false;
  if (p.peek_keyword("cost")) {
    p.advance();
    cost = true;
  }
  auto select = sql_parse_select(p);
  if (!select) return base::fail(select.error());
  if (auto st = sql_refuse_set_operation_here(p); !st) return base::fail(st.error());
  if (auto st = sql_refuse_for_update_in(select->for_update, "EXPLAIN"); !st) return base::fail(st.error());
  return SqlStatement{Explain{std::move(*select), cost}};
}

base::Result<SqlStatement> sql_parse_create_object(SqlParser& p) {
  CreateObject obj;
  obj.kind = parse_drop_object_kind(p);
  auto if_not_exists = parse_if_not_exists(p);
  if (!if_not_exists) return base::fail(if_not_exists.error());
  obj.if_not_exists = *if_not_exists;
  auto name = p.expect_identifier();
  if (!name) return base::fail(name.error());
  obj.name = std::move(*name);
  if (obj.kind != SqlObjectKind::Type) return SqlStatement{std::move(obj)};

  if (auto st = p.expect_keyword("as"); !st) return base::fail(st.error());
  if (!p.peek_keyword("enum")) {
    return base::fail(SqlParser::syntax_error(
        "CREATE TYPE supports ENUM types in this release, as CREATE TYPE mood AS ENUM ('sad', 'ok', 'happy')"));
  }
  p.advance();
  auto labels = utility_detail::read_enum_labels(p);
  if (!labels) return base::fail(labels.error());
  obj.labels = std::move(*labels);
  return SqlStatement{std::move(obj)};
}

}  // namespace quorvyn::sql
