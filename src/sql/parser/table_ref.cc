#include "sql/parser/table_ref.h"
#include "base/ascii_text.h"

#include <fmt/format.h>

namespace quorvyn::sql {
namespace table_ref_detail {

constexpr std::string_view kClauseWords[] = {
    "where", "join",  "cross",  "inner", "left",      "right",       "full",      "outer", "on",  "group", "having",
    "order", "limit", "offset", "fetch", "using",     "tablesample", "with",      "as",    "and", "or",    "asc",
    "desc",  "set",   "from",   "union", "intersect", "except",      "returning", "in",    "not", "for"};

constexpr std::string_view kInformationSchemaTables[] = {"tables", "columns", "views", "table_constraints",
                                                         "key_column_usage"};

bool is_clause_word(const SqlToken& t) {
  if (t.quoted) return false;
  for (auto w : kClauseWords) {
    if (base::ascii_iequals(w, t.text)) return true;
  }
  return false;
}

}  // namespace table_ref_detail

base::Result<TableReference> parse_table_reference(SqlParser& p) {
  using namespace table_ref_detail;  // NOLINT: helpers of this file
  const SqlToken* t = p.peek();
  if (t != nullptr && t->kind == SqlToken::Kind::Word && !t->quoted && !t->text.empty() && p.peek(1) != nullptr &&
      p.peek(1)->is_sym('.')) {
    const std::string schema = base::ascii_lower(t->text);
    if (schema == "sys" || schema == "pg_catalog" || schema == "information_schema") {
      bool allowed = false;
      const SqlToken* table = p.peek(2);
      if (schema == "information_schema" && table != nullptr && table->kind == SqlToken::Kind::Word) {
        for (auto name : kInformationSchemaTables) {
          if (base::ascii_iequals(name, table->text)) allowed = true;
        }
      }
      if (!allowed) {
        return base::fail(SqlParser::syntax_error(fmt::format(
            "`{}` is not available here: the catalog is exposed as information_schema.tables, .columns, .views, "
            ".table_constraints and .key_column_usage, and by SHOW TABLES, SHOW VIEWS and SHOW COLUMNS FROM <table>",
            schema)));
      }
    }
  }
  TableReference ref;
  auto name = p.parse_dotted_name_lenient();
  if (!name) return base::fail(name.error());
  ref.name = std::move(*name);
  const SqlToken* next = p.peek();
  if (p.peek_keyword("as")) {
    p.advance();
    auto alias = p.expect_identifier();
    if (!alias) return base::fail(alias.error());
    ref.alias = std::move(*alias);
  } else if (next != nullptr && next->kind == SqlToken::Kind::Word && !is_clause_word(*next)) {
    auto alias = p.expect_identifier();
    if (!alias) return base::fail(alias.error());
    ref.alias = std::move(*alias);
  }
  if (!ref.alias) {
    const auto dot = ref.name.find('.');
    if (dot != std::string::npos) ref.alias = ref.name.substr(dot + 1);
  }
  return ref;
}

}  // namespace quorvyn::sql
