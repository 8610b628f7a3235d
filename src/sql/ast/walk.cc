#include "sql/ast/walk.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/ascii_text.h"
#include "sql/ast/render.h"

namespace quorvyn::sql {
namespace walk_detail {

// Calls `visit(node)` for every node, a node before its children; stops when
// it returns false. Works for const and mutable trees alike.
template <typename Expr, typename Visit>
bool preorder(Expr& e, Visit& visit) {
  if (!visit(e)) return false;
  auto go = [&](auto& child) { return preorder(child, visit); };
  auto go_list = [&](auto& list) {
    for (auto& item : list) {
      if (!go(item)) return false;
    }
    return true;
  };
  return std::visit(
      [&](auto& n) -> bool {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, RowExpr::Value> || std::is_same_v<T, RowExpr::Column>) {
          return true;
        } else if constexpr (std::is_same_v<T, RowExpr::Binary> || std::is_same_v<T, RowExpr::Compare> ||
                             std::is_same_v<T, RowExpr::And> || std::is_same_v<T, RowExpr::Or> ||
                             std::is_same_v<T, RowExpr::Concat>) {
          return go(*n.left) && go(*n.right);
        } else if constexpr (std::is_same_v<T, RowExpr::Not>) {
          return go(*n.operand);
        } else if constexpr (std::is_same_v<T, RowExpr::Cast>) {
          return go(*n.expr);
        } else if constexpr (std::is_same_v<T, RowExpr::Coalesce> || std::is_same_v<T, RowExpr::Call>) {
          return go_list(n.args);
        } else if constexpr (std::is_same_v<T, RowExpr::Case>) {
          for (auto& br : n.branches) {
            if (!go(*br.when) || !go(*br.then)) return false;
          }
          return !n.otherwise || go(**n.otherwise);
        } else if constexpr (std::is_same_v<T, RowExpr::Between>) {
          return go(*n.operand) && go(*n.low) && go(*n.high);
        } else {
          static_assert(std::is_same_v<T, RowExpr::InList>);
          return go(*n.operand) && go_list(n.list);
        }
      },
      e.node);
}

// Applies `rename` to every column name; it returns false to stop.
template <typename Rename>
void for_each_column_name(RowExpr& e, Rename rename) {
  auto visit = [&](RowExpr& n) {
    if (auto* c = n.as<RowExpr::Column>()) return rename(c->name);
    return true;
  };
  preorder(e, visit);
}

std::size_t depth_capped(const RowExpr& e, std::size_t cap) {
  if (cap == 0) return 1;
  std::size_t deepest = 0;
  auto child = [&](const RowExpr& c) { deepest = std::max(deepest, depth_capped(c, cap - 1)); };
  std::visit(
      [&](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, RowExpr::Binary> || std::is_same_v<T, RowExpr::Compare> ||
                      std::is_same_v<T, RowExpr::And> || std::is_same_v<T, RowExpr::Or> ||
                      std::is_same_v<T, RowExpr::Concat>) {
          child(*n.left);
          child(*n.right);
        } else if constexpr (std::is_same_v<T, RowExpr::Not>) {
          child(*n.operand);
        } else if constexpr (std::is_same_v<T, RowExpr::Cast>) {
          child(*n.expr);
        } else if constexpr (std::is_same_v<T, RowExpr::Coalesce> || std::is_same_v<T, RowExpr::Call>) {
          for (const auto& a : n.args) child(a);
        } else if constexpr (std::is_same_v<T, RowExpr::Case>) {
          for (const auto& br : n.branches) {
            child(*br.when);
            child(*br.then);
          }
          if (n.otherwise) child(**n.otherwise);
        } else if constexpr (std::is_same_v<T, RowExpr::Between>) {
          child(*n.operand);
          child(*n.low);
          child(*n.high);
        } else if constexpr (std::is_same_v<T, RowExpr::InList>) {
          child(*n.operand);
          for (const auto& a : n.list) child(a);
        }
      },
      e.node);
  return deepest + 1;
}

Predicate column_predicate(std::string_view column, CompareOp op, const SqlValue& v) {
  return Predicate{std::string(column), op, v, std::nullopt};
}

}  // namespace walk_detail

void sql_expr_collect_columns(const RowExpr& e, std::vector<std::string_view>& names) {
  auto visit = [&](const RowExpr& n) {
    if (const auto* c = n.as<RowExpr::Column>()) {
      if (std::find(names.begin(), names.end(), std::string_view(c->name)) == names.end()) names.push_back(c->name);
    }
    return true;
  };
  walk_detail::preorder(e, visit);
}

std::vector<std::string_view> sql_expr_columns(const RowExpr& e) {
  std::vector<std::string_view> names;
  sql_expr_collect_columns(e, names);
  return names;
}

std::vector<std::string> sql_predicate_columns(const Predicate& p) {
  if (!p.expr) return {p.column};
  std::vector<std::string> out;
  for (auto n : sql_expr_columns(*p.expr)) out.emplace_back(n);
  return out;
}

std::size_t sql_expr_depth(const RowExpr& e, std::size_t cap) { return walk_detail::depth_capped(e, cap); }

void sql_expr_rename_column(RowExpr& e, std::string_view old_name, std::string_view new_name) {
  walk_detail::for_each_column_name(e, [&](std::string& name) {
    if (name == old_name) name = std::string(new_name);
    return true;
  });
}

void sql_expr_strip_qualifier(RowExpr& e, std::string_view qualifier) {
  walk_detail::for_each_column_name(e, [&](std::string& name) {
    const auto dot = name.find('.');
    if (dot != std::string::npos && std::string_view(name).substr(0, dot) == qualifier) name.erase(0, dot + 1);
    return true;
  });
}

void sql_on_conflict_expr_normalize(RowExpr& e, std::string_view target_table) {
  walk_detail::for_each_column_name(e, [&](std::string& name) {
    const auto dot = name.find('.');
    if (dot == std::string::npos) return true;
    const std::string_view prefix = std::string_view(name).substr(0, dot);
    if (base::ascii_iequals(prefix, "excluded")) {
      name = "excluded." + name.substr(dot + 1);
    } else if (prefix == target_table) {
      name.erase(0, dot + 1);
    }
    return true;
  });
}

base::Status sql_expr_map_columns(RowExpr& e, const std::function<base::Result<std::string>(std::string_view)>& map) {
  base::Status status;
  walk_detail::for_each_column_name(e, [&](std::string& name) {
    auto mapped = map(name);
    if (!mapped) {
      status = base::fail(mapped.error());
      return false;
    }
    name = std::move(*mapped);
    return true;
  });
  return status;
}

std::optional<std::string> sql_merge_rewrite_expr(RowExpr& e, const std::vector<std::string>& columns,
                                                  std::string_view table) {
  std::optional<std::string> failure;
  walk_detail::for_each_column_name(e, [&](std::string& name) {
    std::string bare = name;
    const auto dot = name.find('.');
    if (dot != std::string::npos) {
      const std::string_view qualifier = std::string_view(name).substr(0, dot);
      if (qualifier != table) {
        failure = fmt::format("unknown table qualifier `{}` in `{}` (expected `{}`)", qualifier, name, table);
        return false;
      }
      bare = name.substr(dot + 1);
    }
    if (std::find(columns.begin(), columns.end(), bare) == columns.end()) {
      failure = fmt::format("no such column `{}`", bare);
      return false;
    }
    name = std::move(bare);
    return true;
  });
  return failure;
}

std::optional<std::string> sql_view_expr_strip_source(RowExpr& e, std::string_view qualifier) {
  std::optional<std::string> failure;
  walk_detail::for_each_column_name(e, [&](std::string& name) {
    const auto dot = name.find('.');
    if (dot == std::string::npos) return true;
    const std::string_view q = std::string_view(name).substr(0, dot);
    if (q != qualifier) {
      failure = fmt::format("unknown table qualifier `{}` in `{}` (expected `{}`)", q, name, qualifier);
      return false;
    }
    name.erase(0, dot + 1);
    return true;
  });
  return failure;
}

std::vector<HavingTermRef> sql_having_terms(const Having& h) {
  std::vector<HavingTermRef> out;
  out.push_back(HavingTermRef{&h.agg, h.op, &h.value, false});
  for (const auto& t : h.rest) out.push_back(HavingTermRef{&t.cond.agg, t.cond.op, &t.cond.value, t.or_});
  return out;
}

PredicateLists sql_preds_in(std::string_view column, const std::vector<SqlValue>& values) {
  return sql_preds_any(column, CompareOp::Eq, values);
}

PredicateLists sql_preds_not_in(std::string_view column, const std::vector<SqlValue>& values) {
  return sql_preds_all(column, CompareOp::Neq, values);
}

PredicateLists sql_preds_any(std::string_view column, CompareOp op, const std::vector<SqlValue>& values) {
  PredicateLists out;
  for (const auto& v : values) out.push_back({walk_detail::column_predicate(column, op, v)});
  return out;
}

PredicateLists sql_preds_all(std::string_view column, CompareOp op, const std::vector<SqlValue>& values) {
  std::vector<Predicate> preds;
  for (const auto& v : values) preds.push_back(walk_detail::column_predicate(column, op, v));
  return {std::move(preds)};
}

Predicate sql_expr_predicate_new(const RowExpr& e, CompareOp op, SqlValue value) {
  return Predicate{sql_expr_to_sql(e), op, std::move(value), e};
}

PredicateLists sql_expr_preds_in(const RowExpr& e, const std::vector<SqlValue>& values) {
  PredicateLists out;
  for (const auto& v : values) out.push_back({sql_expr_predicate_new(e, CompareOp::Eq, v)});
  return out;
}

PredicateLists sql_expr_preds_not_in(const RowExpr& e, const std::vector<SqlValue>& values) {
  std::vector<Predicate> preds;
  for (const auto& v : values) preds.push_back(sql_expr_predicate_new(e, CompareOp::Neq, v));
  return {std::move(preds)};
}

}  // namespace quorvyn::sql
