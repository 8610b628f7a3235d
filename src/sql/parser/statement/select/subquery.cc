#include "sql/parser/statement/select/subquery.h"

#include <optional>
#include <string>
#include <utility>

#include "sql/ast/select.h"
#include "sql/parser/statement/select/select.h"
#include "sql/parser/statement/select/select_rules.h"
#include "sql/parser/statement/select/set_query.h"

namespace quorvyn::sql {

namespace subquery_detail {

constexpr std::string_view kUncorrelated =
    "an EXISTS subquery is correlated by one equality with the outer query, as EXISTS (SELECT 1 FROM u WHERE u.k = "
    "t.c); qualify the outer column";

// A single query block at the cursor, without a set operator after it or FOR
// UPDATE in it. The SELECT reader counts the block against the nesting bound.
base::Result<Select> single_block(SqlParser& p, std::string_view context) {
  auto select = sql_parse_select(p);
  if (!select) return select;
  if (auto st = sql_refuse_set_operation_here(p); !st) return base::fail(st.error());
  if (auto st = sql_refuse_for_update_in(select->for_update, context); !st) return base::fail(st.error());
  return select;
}

struct CorrelationPair {
  std::size_t index;  // of the predicate in the single conjunction
  std::string inner;
  std::string outer;
};

// The pair of `pred` when it is `inner = outer` (either way round), else none.
std::optional<CorrelationPair> correlation_of(const Predicate& pred, std::size_t index, std::string_view name) {
  if (!pred.expr) return std::nullopt;
  const auto* cmp = pred.expr->as<RowExpr::Compare>();
  if (cmp == nullptr || cmp->op != CompareOp::Eq) return std::nullopt;
  const auto* l = cmp->left->as<RowExpr::Column>();
  const auto* r = cmp->right->as<RowExpr::Column>();
  if (l == nullptr || r == nullptr) return std::nullopt;
  const bool l_inner = sql_exists_column_is_inner(l->name, name);
  const bool r_inner = sql_exists_column_is_inner(r->name, name);
  if (l_inner == r_inner) return std::nullopt;
  if (l_inner) return CorrelationPair{index, l->name, r->name};
  return CorrelationPair{index, r->name, l->name};
}

bool droppable_literal(const SqlToken& t) {
  switch (t.kind) {
    case SqlToken::Kind::Int:
    case SqlToken::Kind::Num:
    case SqlToken::Kind::Str:
      return true;
    default:
      return sql_token_is_keyword(&t, "null") || sql_token_is_keyword(&t, "true") || sql_token_is_keyword(&t, "false");
  }
}

// Cursor on SELECT. EXISTS (SELECT 1 FROM u ...) is the usual spelling, but a
// literal select list takes no FROM in a query of its own; the rewrite below
// replaces the select list anyway, so a list of plain literals before FROM
// is read as `*`. Placeholders are left alone: they must still take their
// values in order.
void exists_select_list_as_star(SqlParser& p) {
  const auto& toks = p.tokens();
  const std::size_t first = p.cursor() + 1;
  if (first >= toks.size() || !droppable_literal(toks[first])) return;
  std::size_t end = first + 1;
  while (end + 1 < toks.size() && toks[end].is_sym(',') && droppable_literal(toks[end + 1])) end += 2;
  if (end >= toks.size() || !sql_token_is_keyword(&toks[end], "from")) return;
  p.erase_tokens(first + 1, end - first - 1);
  p.replace_token(first, SqlToken::symbol('*'));
}

}  // namespace subquery_detail

base::Result<Box<Select>> sql_read_where_subquery(SqlParser& p, std::string_view context) {
  auto select = subquery_detail::single_block(p, context);
  if (!select) return base::fail(select.error());
  if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
  return Box<Select>(std::move(*select));
}

base::Result<SubqueryPredicate> sql_parse_where_exists(SqlParser& p) {
  using subquery_detail::kUncorrelated;
  const bool negated = p.peek_keyword("not");
  if (negated) p.advance();
  if (auto st = p.expect_keyword("exists"); !st) return base::fail(st.error());
  if (auto st = p.expect_symbol('('); !st) return base::fail(st.error());
  if (p.peek_keyword("select")) subquery_detail::exists_select_list_as_star(p);
  auto select = subquery_detail::single_block(p, "an EXISTS subquery");
  if (!select) return base::fail(select.error());
  if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());

  const std::optional<std::string>& name = select->from_alias ? select->from_alias : select->from;
  if (!name) return base::fail(SqlParser::syntax_error("an EXISTS subquery reads a table"));
  if (!select->filter) return base::fail(SqlParser::syntax_error(kUncorrelated));
  if (select->filter->disjuncts.size() > 1) {
    return base::fail(SqlParser::syntax_error("an EXISTS subquery's WHERE is a conjunction (no OR) in this release"));
  }
  Conjunction& conj = select->filter->disjuncts.front();
  std::optional<subquery_detail::CorrelationPair> pair;
  for (std::size_t i = 0; i < conj.predicates.size(); ++i) {
    auto found = subquery_detail::correlation_of(conj.predicates[i], i, *name);
    if (!found) continue;
    if (pair) {
      return base::fail(SqlParser::syntax_error("an EXISTS subquery correlates on one column pair in this release"));
    }
    pair = std::move(found);
  }
  if (!pair) return base::fail(SqlParser::syntax_error(kUncorrelated));

  conj.predicates.erase(conj.predicates.begin() + static_cast<std::ptrdiff_t>(pair->index));
  if (conj.predicates.empty() && conj.subqueries.empty()) select->filter.reset();
  select->projection = Projection{Projection::Columns{{pair->inner}}};
  return SubqueryPredicate{std::move(pair->outer), negated ? SubqueryOp::not_exists() : SubqueryOp::in(),
                           Box<Select>(std::move(*select))};
}

bool sql_exists_column_is_inner(std::string_view column, std::string_view name) {
  const auto dot = column.find('.');
  return dot == std::string_view::npos || column.substr(0, dot) == name;
}

}  // namespace quorvyn::sql
