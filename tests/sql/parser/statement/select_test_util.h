// Helpers of the SELECT parser tests: parse a text the way the statement
// entry does (the whole text must be one query) and describe the tree in a
// compact line, one `|`-separated field per clause that was written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "sql/ast/render.h"
#include "sql/ast/select.h"
#include "sql/parser/parser.h"
#include "sql/parser/statement/select/set_query.h"
#include "sql/parser/token.h"

namespace quorvyn::sql::select_testing {

inline std::string describe_value(const SqlValue& v) { return sql_value_to_sql_literal(v); }

inline std::string describe_order(const std::vector<OrderBy>& keys) {
  std::vector<std::string> out;
  for (const auto& k : keys) {
    std::string s;
    if (const auto* n = std::get_if<OrderTarget::Name>(&k.target.target)) {
      s = "name:" + n->name;
    } else if (const auto* o = std::get_if<OrderTarget::Ordinal>(&k.target.target)) {
      s = fmt::format("pos:{}", o->position);
    } else {
      s = "expr:" + sql_expr_to_sql(std::get<OrderTarget::Expr>(k.target.target).expr);
    }
    s += k.dir == SortDir::Desc ? " desc" : " asc";
    if (k.nulls) s += *k.nulls == NullsOrder::First ? " nulls-first" : " nulls-last";
    out.push_back(std::move(s));
  }
  return fmt::format("{}", fmt::join(out, ", "));
}

inline std::string describe_window(const WindowCall& w) {
  std::string s = "win:" + sql_window_func_name(w);
  if (!w.spec.partition_by.empty()) s += fmt::format(" partition({})", fmt::join(w.spec.partition_by, ","));
  if (!w.spec.order_by.empty()) s += " order(" + describe_order(w.spec.order_by) + ")";
  if (w.filter) s += " filter(" + sql_expr_to_sql(**w.filter) + ")";
  return s;
}

inline std::string describe_item(const Projected& p) {
  std::string s;
  const auto& item = p.item.item;
  if (const auto* c = std::get_if<SelectItem::Column>(&item)) {
    s = "col:" + c->name;
  } else if (const auto* a = std::get_if<Aggregate>(&item)) {
    s = "agg:" + sql_render_aggregate_call(*a);
  } else if (const auto* w = std::get_if<WindowCall>(&item)) {
    s = describe_window(*w);
  } else {
    s = "expr:" + sql_expr_to_sql(std::get<SelectItem::Expr>(item).expr);
  }
  if (p.alias) s += " AS " + *p.alias;
  return s;
}

inline std::string describe_projection(const Projection& p) {
  if (std::holds_alternative<Projection::All>(p.kind)) return "*";
  if (std::holds_alternative<Projection::CountStar>(p.kind)) return "count(*)";
  if (const auto* c = std::get_if<Projection::Columns>(&p.kind))
    return fmt::format("cols({})", fmt::join(c->names, ","));
  if (const auto* l = std::get_if<Projection::Literals>(&p.kind)) {
    std::vector<std::string> vals;
    for (const auto& v : l->values) vals.push_back(describe_value(v));
    return fmt::format("lits({})", fmt::join(vals, ","));
  }
  std::vector<std::string> items;
  for (const auto& it : std::get<Projection::Items>(p.kind).items) items.push_back(describe_item(it));
  return fmt::format("items({})", fmt::join(items, "; "));
}

inline std::string describe_join(const Join& j) {
  static constexpr std::string_view kKinds[] = {"inner", "left", "right", "full"};
  std::string s = fmt::format("{} {}", kKinds[static_cast<int>(j.kind)], j.table.table);
  if (j.table.alias) s += " " + *j.table.alias;
  if (!j.on_left.empty() || !j.on_right.empty()) s += fmt::format(" on {}={}", j.on_left, j.on_right);
  for (const auto& c : j.extra) {
    std::string right;
    if (const auto* col = std::get_if<JoinOperand::Column>(&c.right.operand)) {
      right = col->name;
    } else {
      right = "value " + describe_value(std::get<JoinOperand::Value>(c.right.operand).value);
    }
    s += fmt::format(" extra({} {} {})", c.left, sql_compare_op_symbol(c.op), right);
  }
  return s;
}

inline std::string describe_having_term(const Having& h) {
  return fmt::format("{} {} {}", sql_render_aggregate_call(h.agg), sql_compare_op_symbol(h.op),
                     describe_value(h.value));
}

inline std::string describe(const Select& s) {
  std::vector<std::string> f;
  if (s.distinct) f.push_back("distinct");
  if (!s.distinct_on.empty()) f.push_back(fmt::format("distinct-on({})", fmt::join(s.distinct_on, ",")));
  f.push_back(describe_projection(s.projection));
  if (s.from) f.push_back("from " + *s.from + (s.from_alias ? " " + *s.from_alias : std::string()));
  if (s.sample) f.push_back(fmt::format("sample {} {} {}", s.sample->method, s.sample->per_100k, s.sample->seed));
  for (const auto& j : s.joins) f.push_back(describe_join(j));
  if (s.filter) f.push_back(fmt::format("where {} group(s)", s.filter->disjuncts.size()));
  if (!s.group_by.empty()) f.push_back(fmt::format("group({})", fmt::join(s.group_by, ",")));
  if (s.grouping_sets) {
    std::vector<std::string> sets;
    for (const auto& set : *s.grouping_sets) sets.push_back(fmt::format("({})", fmt::join(set, ",")));
    f.push_back(fmt::format("sets{}", fmt::join(sets, "")));
  }
  if (s.having) {
    std::string h = "having " + describe_having_term(*s.having);
    for (const auto& t : s.having->rest) h += (t.or_ ? " OR " : " AND ") + describe_having_term(t.cond);
    f.push_back(std::move(h));
  }
  if (!s.order_by.empty()) f.push_back("order " + describe_order(s.order_by));
  if (s.limit) f.push_back(fmt::format("limit {}", *s.limit));
  if (s.offset) f.push_back(fmt::format("offset {}", *s.offset));
  if (s.for_update) f.push_back("for-update");
  return fmt::format("{}", fmt::join(f, " | "));
}

inline std::string describe(const SetQuery& q) {
  static constexpr std::string_view kOps[] = {"UNION", "UNION ALL", "INTERSECT", "EXCEPT"};
  std::string s = "[" + describe(q.branches[0]) + "]";
  for (std::size_t i = 0; i < q.ops.size(); ++i) {
    s += fmt::format(" {} [{}]", kOps[static_cast<int>(q.ops[i])], describe(q.branches[i + 1]));
  }
  if (!q.order_by.empty()) s += " | order " + describe_order(q.order_by);
  if (q.limit) s += fmt::format(" | limit {}", *q.limit);
  if (q.offset) s += fmt::format(" | offset {}", *q.offset);
  return s;
}

inline SqlParser parser_for(std::string_view text, std::vector<SqlValue> positional = {}) {
  auto tokens = sql_tokenize(text);
  return SqlParser(tokens ? std::move(*tokens) : std::vector<SqlToken>{}, std::move(positional));
}

// The query as a whole statement: its description, the error message, or a
// note on the token left unread.
inline std::string parse_query(std::string_view text, std::vector<SqlValue> positional = {}) {
  SqlParser p = parser_for(text, std::move(positional));
  auto q = sql_parse_select_or_set_query(p);
  if (!q) return q.error().message();
  std::string out = std::visit([](const auto& v) { return describe(v); }, *q);
  if (!p.at_end()) out += " <stops at " + sql_token_debug(*p.peek()) + ">";
  return out;
}

struct QueryCase {
  std::string_view sql;
  std::string_view expected;
};

}  // namespace quorvyn::sql::select_testing
