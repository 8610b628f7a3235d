// Reading a WHERE clause on its own and writing it back in a compact form:
// one bracketed group per disjunct, each predicate as `subject Op value`
// (an expression predicate's subject prefixed by `expr:`), each subquery
// predicate as `{column Kind}`.
#pragma once

#include <string>
#include <string_view>

#include "sql/ast/render.h"
#include "sql/ast/select.h"
#include "sql/parser/parser.h"
#include "sql/parser/statement/select/where.h"
#include "sql/parser/token.h"

namespace quorvyn::sql::testing {

inline std::string where_subquery_op_text(const SubqueryOp& op) {
  static constexpr std::string_view kKinds[] = {"In", "NotIn", "Compare", "Any", "All", "NotExists"};
  std::string out(kKinds[static_cast<int>(op.kind)]);
  if (op.kind == SubqueryOp::Kind::Compare || op.kind == SubqueryOp::Kind::Any || op.kind == SubqueryOp::Kind::All) {
    out += "(" + std::string(compare_op_name(op.cmp)) + ")";
  }
  return out;
}

inline std::string where_text(const WhereClause& w) {
  std::string out;
  for (const auto& c : w.disjuncts) {
    if (!out.empty()) out += " ";
    std::string group;
    for (const auto& p : c.predicates) {
      if (!group.empty()) group += ", ";
      group += (p.expr ? "expr:" : "") + p.column + " " + std::string(compare_op_name(p.op)) + " " +
               sql_value_to_sql_literal(p.value);
    }
    for (const auto& s : c.subqueries) {
      if (!group.empty()) group += ", ";
      group += "{" + s.column + " " + where_subquery_op_text(s.op) + "}";
    }
    out += "[" + group + "]";
  }
  return out;
}

// Parses `text` (which starts with WHERE) and requires every token to be used.
inline base::Result<WhereClause> parse_where_text(std::string_view text, std::vector<SqlValue> params = {}) {
  auto tokens = sql_tokenize(text);
  if (!tokens) return base::fail(tokens.error());
  SqlParser p(std::move(*tokens), std::move(params));
  auto w = sql_parse_where(p);
  if (!w) return w;
  if (!p.at_end()) return base::fail(SqlParser::syntax_error("left over: " + p.next_debug()));
  return w;
}

inline std::string where_result(std::string_view text) {
  auto w = parse_where_text(text);
  if (!w) return "ERR: " + w.error().message();
  return where_text(*w);
}

}  // namespace quorvyn::sql::testing
