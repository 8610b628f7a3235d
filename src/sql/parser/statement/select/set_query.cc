#include "sql/parser/statement/select/set_query.h"

#include <fmt/format.h>

#include "base/ascii_text.h"
#include "sql/parser/statement/select/select.h"

namespace quorvyn::sql {
namespace set_query_detail {

base::EngineError refuse(std::string_view msg) { return SqlParser::syntax_error(msg); }

bool at_set_operator(const SqlParser& p) {
  return p.peek_keyword("union") || p.peek_keyword("except") || p.peek_keyword("intersect");
}

base::Result<SetOp> read_operator(SqlParser& p) {
  if (p.peek_keyword("intersect") || p.peek_keyword("except")) {
    const bool intersect = p.peek_keyword("intersect");
    p.advance();
    if (auto st = sql_parse_set_quantifier(p, intersect ? "INTERSECT" : "EXCEPT"); !st) return base::fail(st.error());
    return intersect ? SetOp::Intersect : SetOp::Except;
  }
  p.advance();  // UNION
  if (p.peek_keyword("distinct")) {
    p.advance();
  } else if (p.peek_keyword("all")) {
    p.advance();
    return SetOp::UnionAll;
  }
  return SetOp::Union;
}

// ORDER BY, LIMIT and OFFSET order and cut the whole result: only after the last branch.
base::Status check_inner_branches(const std::vector<Select>& branches) {
  for (std::size_t i = 0; i + 1 < branches.size(); ++i) {
    const Select& b = branches[i];
    std::string_view clause;
    if (!b.order_by.empty()) {
      clause = "ORDER BY";
    } else if (b.limit) {
      clause = "LIMIT";
    } else if (b.offset) {
      clause = "OFFSET";
    } else {
      continue;
    }
    return base::fail(refuse(fmt::format(
        "{} cannot be written on branch {} of a UNION: it orders and truncates the whole result, so it belongs after "
        "the last branch. Wrap the branch in a view if it really has to be limited on its own",
        clause, i + 1)));
  }
  return {};
}

}  // namespace set_query_detail

base::Result<SelectOrSetQuery> sql_parse_select_or_set_query(SqlParser& p) {
  auto first = sql_parse_select(p);
  if (!first) return base::fail(first.error());
  if (!set_query_detail::at_set_operator(p)) return SelectOrSetQuery(std::move(*first));
  SetQuery q;
  q.branches.push_back(std::move(*first));
  while (set_query_detail::at_set_operator(p)) {
    auto op = set_query_detail::read_operator(p);
    if (!op) return base::fail(op.error());
    auto branch = sql_parse_select(p);
    if (!branch) return base::fail(branch.error());
    q.ops.push_back(*op);
    q.branches.push_back(std::move(*branch));
  }
  if (auto st = set_query_detail::check_inner_branches(q.branches); !st) return base::fail(st.error());
  Select& last = q.branches.back();
  q.order_by = std::move(last.order_by);
  last.order_by.clear();
  q.limit = std::exchange(last.limit, std::nullopt);
  q.offset = std::exchange(last.offset, std::nullopt);
  for (const auto& b : q.branches) {
    if (b.for_update) {
      return base::fail(set_query_detail::refuse(
          "SELECT ... FOR UPDATE cannot be a branch of a UNION: a row lock names one stored row by its primary key, "
          "and a combined result's rows are not stored rows"));
    }
  }
  return SelectOrSetQuery(std::move(q));
}

base::Status sql_parse_set_quantifier(SqlParser& p, std::string_view op_name) {
  if (p.peek_keyword("distinct")) {
    p.advance();
    return {};
  }
  if (p.peek_keyword("all")) {
    return base::fail(set_query_detail::refuse(fmt::format(
        "{0} ALL is not supported: it is a multiset operation that keeps duplicate rows by count, which is a "
        "different operation from {0} rather than an option on it. Write {0} (or {0} DISTINCT) for the set form",
        op_name)));
  }
  return {};
}

base::Status sql_refuse_set_operation_here(const SqlParser& p) {
  if (!set_query_detail::at_set_operator(p)) return {};
  return base::fail(set_query_detail::refuse(fmt::format(
      "{} cannot be written here: a set operation combines two whole results, and this position reads a single "
      "query (a subquery is evaluated once into a value set, a view body is stored as one SELECT, an INSERT source is "
      "materialized once). Write the set query as the whole statement, or combine the branches in the caller",
      base::ascii_upper(p.peek()->text))));
}

}  // namespace quorvyn::sql
