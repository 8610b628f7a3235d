#include "sql/parser/statement/select/grouping.h"

#include <fmt/format.h>

#include "base/ascii_text.h"
#include "sql/parser/calls.h"
#include "sql/parser/expr.h"

namespace quorvyn::sql {
namespace grouping_detail {

constexpr std::size_t kMaxCubeColumns = 8;

base::EngineError refuse(std::string_view msg) { return SqlParser::syntax_error(msg); }

GroupingSets cube_sets(const std::vector<std::string>& cols) {
  const std::size_t n = cols.size();
  GroupingSets sets;
  for (std::size_t m = (std::size_t{1} << n); m-- > 0;) {
    std::vector<std::string> set;
    for (std::size_t i = 0; i < n; ++i) {
      if ((m >> (n - 1 - i)) & 1U) set.push_back(cols[i]);
    }
    sets.push_back(std::move(set));
  }
  return sets;
}

GroupingSets rollup_sets(const std::vector<std::string>& cols) {
  GroupingSets sets;
  for (std::size_t k = cols.size() + 1; k-- > 0;) sets.emplace_back(cols.begin(), cols.begin() + k);
  return sets;
}

// The aggregate a HAVING word names through an alias of the select list.
base::Result<Aggregate> aggregate_by_alias(const SqlToken& word, const Projection& projection) {
  if (const auto* items = std::get_if<Projection::Items>(&projection.kind)) {
    for (const auto& it : items->items) {
      if (!it.alias || !base::ascii_iequals(*it.alias, word.text)) continue;
      if (const auto* agg = std::get_if<Aggregate>(&it.item.item)) return Aggregate(*agg);
      return base::fail(refuse(fmt::format(
          "HAVING `{0}` is not supported: `{0}` names a non-aggregate item in the SELECT list, and HAVING compares one "
          "aggregate over each group — filter a plain column in WHERE, which runs before the rows are grouped",
          word.text)));
    }
  }
  return base::fail(refuse(fmt::format(
      "HAVING `{0}` is not supported: `{0}` is not an aggregate call and no SELECT item is named `{0}` — write the "
      "aggregate (e.g. HAVING COUNT(*) > 2) or give it that name in the SELECT list with AS",
      word.text)));
}

}  // namespace grouping_detail

base::Result<std::vector<std::string>> sql_parse_column_group(SqlParser& p) {
  if (auto st = p.expect_symbol('('); !st) return base::fail(st.error());
  std::vector<std::string> cols;
  if (p.peek_symbol(')')) {
    p.advance();
    return cols;
  }
  while (true) {
    auto c = p.parse_dotted_name();
    if (!c) return base::fail(c.error());
    cols.push_back(std::move(*c));
    if (!p.peek_symbol(',')) break;
    p.advance();
  }
  if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
  return cols;
}

base::Result<std::optional<GroupingSets>> sql_parse_grouping_sets(SqlParser& p) {
  GroupingSets sets;
  if (p.peek_keyword("cube")) {
    p.advance();
    auto cols = sql_parse_column_group(p);
    if (!cols) return base::fail(cols.error());
    if (cols->size() > grouping_detail::kMaxCubeColumns) {
      return base::fail(grouping_detail::refuse("CUBE takes at most 8 columns: it groups by every subset of them"));
    }
    sets = grouping_detail::cube_sets(*cols);
  } else if (p.peek_keyword("rollup")) {
    p.advance();
    auto cols = sql_parse_column_group(p);
    if (!cols) return base::fail(cols.error());
    sets = grouping_detail::rollup_sets(*cols);
  } else if (p.peek_keyword("grouping")) {
    p.advance();
    if (auto st = p.expect_keyword("sets"); !st) return base::fail(st.error());
    if (auto st = p.expect_symbol('('); !st) return base::fail(st.error());
    while (true) {
      auto group = sql_parse_column_group(p);
      if (!group) return base::fail(group.error());
      sets.push_back(std::move(*group));
      if (!p.peek_symbol(',')) break;
      p.advance();
    }
    if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
  } else {
    return std::optional<GroupingSets>();
  }
  if (p.peek_symbol(',')) {
    return base::fail(
        grouping_detail::refuse("ROLLUP, CUBE and GROUPING SETS stand alone in GROUP BY in this release"));
  }
  return std::optional<GroupingSets>(std::move(sets));
}

base::Result<Having> sql_parse_having_term(SqlParser& p, const Projection& projection) {
  Having term;
  if (aggregate_kind_at(p)) {
    auto agg = parse_aggregate_call(p);
    if (!agg) return base::fail(agg.error());
    term.agg = std::move(*agg);
  } else {
    const SqlToken* word = p.peek();
    const SqlToken* after = p.peek(1);
    if (word == nullptr || word->kind != SqlToken::Kind::Word || after == nullptr ||
        after->kind != SqlToken::Kind::Op) {
      return base::fail(
          grouping_detail::refuse("HAVING supports a single aggregate comparison, e.g. HAVING COUNT(*) > 2"));
    }
    auto agg = grouping_detail::aggregate_by_alias(*word, projection);
    if (!agg) return base::fail(agg.error());
    p.advance();
    term.agg = std::move(*agg);
  }
  const SqlToken* op = p.peek();
  if (op == nullptr || op->kind != SqlToken::Kind::Op) {
    return base::fail(
        grouping_detail::refuse(fmt::format("expected a comparison operator in HAVING, got {}", p.next_debug())));
  }
  term.op = op->op;
  p.advance();
  auto value = parse_value(p);
  if (!value) return base::fail(value.error());
  term.value = std::move(*value);
  return term;
}

base::Result<Having> sql_parse_having_chain(SqlParser& p, const Projection& projection) {
  auto first = sql_parse_having_term(p, projection);
  if (!first) return first;
  while (p.peek_keyword("and") || p.peek_keyword("or")) {
    const bool or_ = p.peek_keyword("or");
    p.advance();
    auto next = sql_parse_having_term(p, projection);
    if (!next) return next;
    first->rest.push_back(HavingTerm{or_, std::move(*next)});
  }
  return first;
}

}  // namespace quorvyn::sql
