#include "sql/parser/statement/ddl/index.h"

#include <fmt/format.h>

#include "sql/parser/expr.h"
#include "sql/parser/statement/select/where.h"

namespace quorvyn::sql {
namespace ddl_index_detail {

base::EngineError syntax(std::string_view msg) { return SqlParser::syntax_error(msg); }

// The item list "(" item { "," item } ")": plain columns, or one expression
// (parenthesised, or a function call); a later expression replaces an earlier.
base::Status read_items(SqlParser& p, CreateIndex& out) {
  if (auto st = p.expect_symbol('('); !st) return st;
  while (true) {
    if (p.peek_symbol('(')) {
      p.advance();
      auto e = parse_concat(p);
      if (!e) return base::fail(e.error());
      if (auto st = p.expect_symbol(')'); !st) return st;
      out.expr = std::move(*e);
    } else if (p.peek() != nullptr && p.peek()->kind == SqlToken::Kind::Word && p.peek(1) != nullptr &&
               p.peek(1)->is_sym('(')) {
      auto e = parse_concat(p);
      if (!e) return base::fail(e.error());
      out.expr = std::move(*e);
    } else {
      auto c = p.expect_identifier();
      if (!c) return base::fail(c.error());
      out.columns.push_back(std::move(*c));
    }
    if (!p.peek_symbol(',')) break;
    p.advance();
  }
  if (auto st = p.expect_symbol(')'); !st) return st;
  if (out.expr && !out.columns.empty()) {
    return base::fail(syntax("an index is on columns or on one expression in this release, not both"));
  }
  return {};
}

// A partial index keeps plain column-versus-value comparisons only: one list
// per OR branch of its WHERE.
base::Status take_partial_condition(const WhereClause& where, CreateIndex& out) {
  std::vector<std::vector<SqlIndexPredicate>> branches;
  for (const auto& conj : where.disjuncts) {
    if (!conj.subqueries.empty()) return base::fail(syntax("a partial index's WHERE cannot hold a subquery"));
    std::vector<SqlIndexPredicate> triples;
    for (const auto& pred : conj.predicates) {
      if (pred.expr) return base::fail(syntax("a partial index's WHERE compares columns with values in this release"));
      triples.push_back(SqlIndexPredicate{pred.column, pred.op, pred.value});
    }
    branches.push_back(std::move(triples));
  }
  if (branches.size() == 1) {
    out.predicate = std::move(branches.front());
  } else {
    out.predicate_any = std::move(branches);
  }
  return {};
}

}  // namespace ddl_index_detail

base::Result<CreateIndex> sql_parse_create_index(SqlParser& p, bool unique, bool if_not_exists) {
  using namespace ddl_index_detail;  // NOLINT: helpers of this file
  CreateIndex out;
  out.unique = unique;
  out.if_not_exists = if_not_exists;
  auto name = p.expect_identifier();
  if (!name) return base::fail(name.error());
  out.index_name = std::move(*name);
  if (auto st = p.expect_keyword("on"); !st) return base::fail(st.error());
  auto table = p.parse_dotted_name_lenient();
  if (!table) return base::fail(table.error());
  out.table = std::move(*table);
  if (auto st = read_items(p, out); !st) return base::fail(st.error());
  if (p.peek_keyword("where")) {
    auto where = sql_parse_where(p);
    if (!where) return base::fail(where.error());
    if (auto st = take_partial_condition(*where, out); !st) return base::fail(st.error());
  }
  return out;
}

}  // namespace quorvyn::sql
