#include "sql/parser/statement/ddl/view.h"

#include <fmt/format.h>

#include "sql/parser/drop.h"
#include "sql/parser/statement/select/select.h"
#include "sql/parser/statement/select/select_rules.h"
#include "sql/parser/statement/select/set_query.h"

namespace quorvyn::sql {
namespace ddl_view_detail {

base::EngineError syntax(std::string_view msg) { return SqlParser::syntax_error(msg); }

// One SELECT in a position that holds a single query: a set operator or
// FOR UPDATE after it is refused, naming `context`.
base::Result<Select> read_single_query(SqlParser& p, std::string_view context) {
  auto select = sql_parse_select(p);
  if (!select) return select;
  if (auto st = sql_refuse_set_operation_here(p); !st) return base::fail(st.error());
  if (auto st = sql_refuse_for_update_in(select->for_update, context); !st) return base::fail(st.error());
  return select;
}

// Tokens the table name spans at the cursor: "name" or "schema . name".
std::size_t table_name_length(const SqlParser& p) {
  const SqlToken* dot = p.peek(1);
  return dot != nullptr && dot->is_sym('.') ? 3 : 1;
}

base::Result<CreateTableAs> read_like(SqlParser& p, CreateTableAs out, bool parenthesised) {
  if (parenthesised) {
    if (auto st = p.expect_symbol('('); !st) return base::fail(st.error());
  }
  if (auto st = p.expect_keyword("like"); !st) return base::fail(st.error());
  auto source = p.parse_dotted_name_lenient();
  if (!source) return base::fail(source.error());
  if (parenthesised && !p.peek_symbol(')')) {
    return base::fail(
        syntax("CREATE TABLE ... (LIKE <table>) takes no other columns or INCLUDING / EXCLUDING options in this "
               "release; ALTER TABLE ... ADD COLUMN afterwards"));
  }
  if (parenthesised) p.advance();
  out.source = CreateTableAs::Like{std::move(*source)};
  return out;
}

base::Result<CreateTableAs> read_as(SqlParser& p, CreateTableAs out) {
  if (auto st = p.expect_keyword("as"); !st) return base::fail(st.error());
  auto select = read_single_query(p, "CREATE TABLE ... AS");
  if (!select) return base::fail(select.error());
  bool with_data = true;
  if (p.peek_keyword("with")) {
    p.advance();
    if (p.peek_keyword("no")) {
      p.advance();
      with_data = false;
    }
    if (auto st = p.expect_keyword("data"); !st) return base::fail(st.error());
  }
  out.source = CreateTableAs::Query{std::move(*select), with_data};
  return out;
}

// The optional output-column list of CREATE VIEW; a repeated name is refused.
base::Result<std::optional<std::vector<std::string>>> read_view_columns(SqlParser& p, const std::string& view) {
  if (!p.peek_symbol('(')) return std::optional<std::vector<std::string>>{};
  p.advance();
  std::vector<std::string> names;
  while (true) {
    auto n = p.expect_identifier();
    if (!n) return base::fail(n.error());
    names.push_back(std::move(*n));
    if (!p.peek_symbol(',')) break;
    p.advance();
  }
  if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
  for (std::size_t i = 1; i < names.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (names[i] != names[j]) continue;
      return base::fail(syntax(fmt::format(
          "duplicate column `{}` in the column list of CREATE VIEW `{}`: the list names the view's output columns "
          "positionally, so repeating a name would make a reference to it ambiguous",
          names[i], view)));
    }
  }
  return std::optional<std::vector<std::string>>(std::move(names));
}

}  // namespace ddl_view_detail

base::Result<CreateView> sql_parse_create_view(SqlParser& p, bool if_not_exists) {
  using namespace ddl_view_detail;  // NOLINT: helpers of this file
  CreateView out;
  auto name = p.parse_dotted_name_lenient();
  if (!name) return base::fail(name.error());
  out.view = std::move(*name);
  out.if_not_exists = if_not_exists;
  auto columns = read_view_columns(p, out.view);
  if (!columns) return base::fail(columns.error());
  out.columns = std::move(*columns);
  if (auto st = p.expect_keyword("as"); !st) return base::fail(st.error());
  if (p.peek_keyword("recursive") || p.peek_keyword("with")) {
    return base::fail(
        syntax("RECURSIVE views, and views that begin with WITH, are not supported: a stored view is expanded into "
               "the statement that reads it, and a recursive one would expand into itself. Write WITH [RECURSIVE] "
               "name AS (...) in the statement that reads the data instead, or CREATE VIEW over a plain SELECT"));
  }
  auto select = read_single_query(p, "a stored view body");
  if (!select) return base::fail(select.error());
  auto checked = check_view_body(std::move(*select));
  if (auto* refusal = std::get_if<std::string>(&checked)) return base::fail(syntax(*refusal));
  out.select = std::move(std::get<Select>(checked));
  return out;
}

base::Result<std::optional<CreateTableAs>> sql_parse_create_table_as(SqlParser& p, bool if_not_exists) {
  using namespace ddl_view_detail;  // NOLINT: helpers of this file
  const std::size_t name_len = table_name_length(p);
  const SqlToken* after = p.peek(name_len);
  if (after == nullptr) return std::optional<CreateTableAs>{};
  const bool like = sql_token_is_keyword(after, "like");
  const bool as = sql_token_is_keyword(after, "as");
  const bool paren_like = after->is_sym('(') && sql_token_is_keyword(p.peek(name_len + 1), "like");
  if (!like && !as && !paren_like) return std::optional<CreateTableAs>{};

  CreateTableAs out;
  auto name = p.parse_dotted_name_lenient();
  if (!name) return base::fail(name.error());
  out.table = std::move(*name);
  out.if_not_exists = if_not_exists;
  auto built = as ? read_as(p, std::move(out)) : read_like(p, std::move(out), paren_like);
  if (!built) return base::fail(built.error());
  return std::optional<CreateTableAs>(std::move(*built));
}

}  // namespace quorvyn::sql
