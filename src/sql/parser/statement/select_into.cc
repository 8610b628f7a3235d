#include "sql/parser/statement/select_into.h"
#include "base/ascii_text.h"

#include <fmt/format.h>

namespace quorvyn::sql {

base::Result<std::optional<std::string>> sql_extract_select_into(SqlParser& p) {
  const auto& tokens = p.tokens();
  std::size_t depth = 0;
  for (std::size_t i = p.cursor() + 1; i < tokens.size(); ++i) {
    const SqlToken& t = tokens[i];
    if (t.is_sym('(')) {
      ++depth;
      continue;
    }
    if (t.is_sym(')')) {
      if (depth > 0) --depth;
      continue;
    }
    if (depth > 0) continue;
    if (sql_token_is_keyword(&t, "from")) return std::nullopt;
    if (!sql_token_is_keyword(&t, "into")) continue;

    const SqlToken* name = i + 1 < tokens.size() ? &tokens[i + 1] : nullptr;
    if (name == nullptr || name->kind != SqlToken::Kind::Word) {
      return base::fail(SqlParser::syntax_error(
          fmt::format("SELECT ... INTO names the new table, got {}", sql_token_opt_debug(name))));
    }
    if (base::ascii_iequals(name->text, "temp") || base::ascii_iequals(name->text, "temporary") ||
        base::ascii_iequals(name->text, "unlogged")) {
      return base::fail(SqlParser::syntax_error(
          "SELECT ... INTO TEMPORARY needs a connection with a session (a native connection), which keeps the "
          "temporary table; UNLOGGED is not supported"));
    }
    std::string table = name->text;
    std::size_t taken = 2;  // INTO and the first word
    if (i + 3 < tokens.size() && tokens[i + 2].is_sym('.') && tokens[i + 3].kind == SqlToken::Kind::Word) {
      table += "." + tokens[i + 3].text;
      taken = 4;
    }
    p.erase_tokens(i, taken);
    return table;
  }
  return std::nullopt;
}

}  // namespace quorvyn::sql
