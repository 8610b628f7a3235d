#include "sql/parser/statement/select/select.h"

#include <algorithm>

#include <fmt/format.h>

#include "sql/parser/expr.h"
#include "sql/parser/order_by.h"
#include "sql/parser/statement/select/clauses.h"
#include "sql/parser/statement/select/grouping.h"
#include "sql/parser/statement/select/join.h"
#include "sql/parser/statement/select/select_item.h"
#include "sql/parser/statement/select/select_rules.h"
#include "sql/parser/statement/select/where.h"
#include "sql/parser/table_ref.h"
#include "sql/parser/window.h"

namespace quorvyn::sql {
namespace select_detail {

base::EngineError refuse(std::string_view msg) { return SqlParser::syntax_error(msg); }

// A token after a literal that makes the list an expression list instead.
bool continues_expression(const SqlParser& p) {
  const SqlToken* t = p.peek();
  if (t->kind == SqlToken::Kind::Op || t->kind == SqlToken::Kind::Concat) return true;
  if (t->kind == SqlToken::Kind::Sym)
    return t->sym == '*' || t->sym == '+' || t->sym == '-' || t->sym == '/' || t->sym == ':';
  for (std::string_view w : {"like", "ilike", "is", "between", "in", "and", "or", "as"}) {
    if (p.peek_keyword(w)) return true;
  }
  return false;
}

// The literal SELECT: values only, separated by commas. None (with the cursor
// and the `?` count restored) when the list turns out to hold expressions.
base::Result<std::optional<std::vector<SqlValue>>> try_literals(SqlParser& p) {
  const std::size_t cursor = p.cursor();
  const std::size_t questions = p.questions_read();
  std::vector<SqlValue> values;
  auto first = parse_value(p);
  if (!first) return base::fail(first.error());
  values.push_back(std::move(*first));
  while (!p.at_end()) {
    if (p.peek_symbol(',')) {
      p.advance();
      if (p.at_value_start()) {
        auto v = parse_value(p);
        if (!v) return base::fail(v.error());
        values.push_back(std::move(*v));
        continue;
      }
    } else if (!continues_expression(p)) {
      break;
    }
    p.set_cursor(cursor);
    p.rewind_questions(questions);
    return std::optional<std::vector<SqlValue>>();
  }
  return std::optional<std::vector<SqlValue>>(std::move(values));
}

base::Result<Projection> read_items(SqlParser& p) {
  std::vector<Projected> items;
  while (true) {
    auto item = sql_parse_select_item(p);
    if (!item) return base::fail(item.error());
    items.push_back(std::move(*item));
    if (!p.peek_symbol(',')) break;
    p.advance();
  }
  if (auto st = sql_check_output_names(items); !st) return base::fail(st.error());
  const bool plain = std::all_of(items.begin(), items.end(), [](const Projected& it) {
    return !it.alias && std::holds_alternative<SelectItem::Column>(it.item.item);
  });
  if (!plain) return Projection{Projection::Items{std::move(items)}};
  Projection::Columns cols;
  for (auto& it : items) cols.names.push_back(std::move(std::get<SelectItem::Column>(it.item.item).name));
  return Projection{std::move(cols)};
}

// Steps up to the select list: SELECT, DISTINCT [ON (...)] or ALL, the list.
base::Status read_head(SqlParser& p, Select& s) {
  if (auto st = p.expect_keyword("select"); !st) return st;
  if (p.peek_keyword("distinct")) {
    p.advance();
    s.distinct = true;
    if (p.peek_keyword("on")) {
      p.advance();
      if (auto st = p.expect_symbol('('); !st) return st;
      while (true) {
        auto name = p.parse_dotted_name();
        if (!name) return base::fail(name.error());
        s.distinct_on.push_back(std::move(*name));
        if (p.peek_symbol(',')) {
          p.advance();
          continue;
        }
        if (p.peek_symbol(')')) {
          p.advance();
          break;
        }
        return base::fail(refuse("DISTINCT ON takes a list of columns in this release, as DISTINCT ON (a, b)"));
      }
      s.distinct = false;
    }
  } else if (p.peek_keyword("all")) {
    p.advance();
  }
  if (p.peek_symbol('*')) {
    p.advance();
    s.projection.kind = Projection::All{};
    return {};
  }
  if (p.at_value_start()) {
    auto literals = try_literals(p);
    if (!literals) return base::fail(literals.error());
    if (*literals) {
      s.projection.kind = Projection::Literals{std::move(**literals)};
      return {};
    }
  }
  auto projection = read_items(p);
  if (!projection) return base::fail(projection.error());
  s.projection = std::move(*projection);
  return {};
}

base::Status check_from_requirement(const Select& s) {
  const auto& kind = s.projection.kind;
  if (std::holds_alternative<Projection::Literals>(kind)) {
    if (s.from) return base::fail(refuse("literal SELECT does not take a FROM clause"));
    return {};
  }
  if (s.from) return {};
  bool needs_from = std::holds_alternative<Projection::All>(kind) ||
                    std::holds_alternative<Projection::Columns>(kind) ||
                    std::holds_alternative<Projection::CountStar>(kind);
  if (const auto* items = std::get_if<Projection::Items>(&kind)) {
    needs_from = std::any_of(items->items.begin(), items->items.end(), [](const Projected& it) {
      return !std::holds_alternative<SelectItem::Expr>(it.item.item);
    });
  }
  if (!needs_from) return {};
  return base::fail(refuse(
      "SELECT of columns requires a FROM clause: this dialect has no FROM-less expression select, so `SELECT "
      "UPPER('a')` must be written against a table (the literal form `SELECT 1` is the one exception, and takes no "
      "operators)"));
}

base::Status read_group_by(SqlParser& p, Select& s) {
  p.advance();  // GROUP
  if (auto st = p.expect_keyword("by"); !st) return st;
  if (auto st = refuse_window_function(p, "GROUP BY"); !st) return st;
  auto sets = sql_parse_grouping_sets(p);
  if (!sets) return base::fail(sets.error());
  if (*sets) {
    for (const auto& set : **sets) {
      for (const auto& col : set) {
        if (std::find(s.group_by.begin(), s.group_by.end(), col) == s.group_by.end()) s.group_by.push_back(col);
      }
    }
    if (s.group_by.empty()) return base::fail(refuse("GROUPING SETS names no column"));
    s.grouping_sets = std::move(**sets);
  } else {
    while (true) {
      auto col = p.parse_dotted_name();
      if (!col) return base::fail(col.error());
      s.group_by.push_back(std::move(*col));
      if (!p.peek_symbol(',')) break;
      p.advance();
      if (auto st = refuse_window_function(p, "GROUP BY"); !st) return st;
    }
  }
  if (std::holds_alternative<Projection::All>(s.projection.kind)) {
    return base::fail(refuse("SELECT * cannot be combined with GROUP BY (list the grouped columns and aggregates)"));
  }
  return {};
}

// A non-negative integer token after LIMIT or OFFSET (`what`).
base::Result<std::uint64_t> read_count(SqlParser& p, std::string_view what) {
  const SqlToken* t = p.peek();
  if (t == nullptr || t->kind != SqlToken::Kind::Int || t->int_value < 0) {
    return base::fail(refuse(fmt::format("expected a non-negative {}, got {}", what, p.next_debug())));
  }
  p.advance();
  return static_cast<std::uint64_t>(t->int_value);
}

base::Status read_tail(SqlParser& p, Select& s) {
  if (p.peek_keyword("order")) {
    p.advance();
    if (auto st = p.expect_keyword("by"); !st) return st;
    if (window_call_at(p)) {
      return base::fail(
          refuse("a window function in the query's ORDER BY is not supported; order by a projected column instead"));
    }
    auto keys = sql_parse_order_by(p, true);
    if (!keys) return base::fail(keys.error());
    s.order_by = std::move(*keys);
    if (std::holds_alternative<Projection::Literals>(s.projection.kind) && !s.order_by.empty()) {
      return base::fail(refuse("ORDER BY is not supported for a SELECT of literals: there are no rows to order"));
    }
  }
  if (p.peek_keyword("limit")) {
    p.advance();
    auto n = read_count(p, "LIMIT");
    if (!n) return base::fail(n.error());
    s.limit = *n;
  }
  if (p.peek_keyword("offset")) {
    p.advance();
    auto n = read_count(p, "OFFSET");
    if (!n) return base::fail(n.error());
    s.offset = *n;
    if (p.peek_keyword("row") || p.peek_keyword("rows")) p.advance();
  }
  if (p.peek_keyword("fetch")) {
    auto n = sql_parse_fetch_first(p);
    if (!n) return base::fail(n.error());
    if (s.limit) return base::fail(refuse("a SELECT takes LIMIT or FETCH FIRST, not both: they say the same thing"));
    s.limit = *n;
  }
  return {};
}

// SELECT COUNT(*) alone over ungrouped, unjoined rows gets its own projection.
void apply_count_star_shortcut(Select& s) {
  const auto* items = std::get_if<Projection::Items>(&s.projection.kind);
  if (items == nullptr || items->items.size() != 1) return;
  const Projected& only = items->items.front();
  const auto* agg = std::get_if<Aggregate>(&only.item.item);
  if (only.alias || agg == nullptr || agg->func != AggFunc::CountStar || agg->filter) return;
  if (!s.joins.empty() || !s.group_by.empty() || s.having) return;
  s.projection.kind = Projection::CountStar{};
}

base::Status run_checks(const Select& s) {
  const bool grouped = !s.group_by.empty();
  const bool joined = !s.joins.empty();
  if (s.distinct) {
    if (auto st = sql_check_distinct_combination(s.projection, grouped, joined); !st) return st;
  }
  if (s.for_update) {
    if (auto st = sql_check_for_update_combination(s.projection, grouped, s.having.has_value(), s.distinct, joined);
        !st) {
      return st;
    }
  }
  if (!s.distinct_on.empty()) {
    if (auto st = sql_check_distinct_on(s.distinct_on, s.projection, grouped, joined, s.order_by, s.for_update); !st) {
      return st;
    }
  }
  if (s.sample && joined) {
    return base::fail(refuse("TABLESAMPLE applies to a single-table SELECT in this release, not a JOIN"));
  }
  return {};
}

base::Status read_block(SqlParser& p, Select& s) {
  if (auto st = read_head(p, s); !st) return st;
  if (p.peek_keyword("from")) {
    p.advance();
    auto table = parse_table_reference(p);
    if (!table) return base::fail(table.error());
    s.from = std::move(table->name);
    s.from_alias = std::move(table->alias);
    if (p.peek_keyword("tablesample")) {
      auto sample = sql_parse_tablesample(p);
      if (!sample) return base::fail(sample.error());
      s.sample = std::move(*sample);
    }
  }
  if (auto st = check_from_requirement(s); !st) return st;
  auto joins = sql_parse_joins(p, s.from.has_value());
  if (!joins) return base::fail(joins.error());
  s.joins = std::move(*joins);
  if (p.peek_keyword("where")) {
    auto filter = sql_parse_where(p);
    if (!filter) return base::fail(filter.error());
    s.filter = std::move(*filter);
  }
  if (p.peek_keyword("group")) {
    if (auto st = read_group_by(p, s); !st) return st;
  }
  if (p.peek_keyword("having")) {
    p.advance();
    if (auto st = refuse_window_function(p, "HAVING"); !st) return st;
    if (s.group_by.empty()) return base::fail(refuse("HAVING requires a GROUP BY clause"));
    auto having = sql_parse_having_chain(p, s.projection);
    if (!having) return base::fail(having.error());
    s.having = std::move(*having);
  }
  if (auto st = read_tail(p, s); !st) return st;
  apply_count_star_shortcut(s);
  auto for_update = sql_parse_for_update(p);
  if (!for_update) return base::fail(for_update.error());
  s.for_update = *for_update;
  return run_checks(s);
}

}  // namespace select_detail

base::Result<Select> sql_parse_select(SqlParser& p) {
  // Subqueries and set-operation branches come back here, so each block
  // counts against the parser's nesting bound.
  SqlNestingScope scope(p);
  if (!scope.status()) return base::fail(scope.status().error());
  Select s;
  if (auto st = select_detail::read_block(p, s); !st) return base::fail(st.error());
  return s;
}

}  // namespace quorvyn::sql
