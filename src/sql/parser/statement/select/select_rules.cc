#include "sql/parser/statement/select/select_rules.h"

#include <algorithm>
#include <optional>

#include <fmt/format.h>

#include "sql/parser/parser.h"

namespace quorvyn::sql {
namespace select_rules_detail {

struct ItemKinds {
  bool aggregate = false;
  bool window = false;
};

ItemKinds item_kinds(const Projection::Items& items) {
  ItemKinds k;
  for (const auto& it : items.items) {
    if (std::holds_alternative<Aggregate>(it.item.item)) k.aggregate = true;
    if (std::holds_alternative<WindowCall>(it.item.item)) k.window = true;
  }
  return k;
}

// The first obstacle to DISTINCT, or none.
std::optional<std::string_view> distinct_obstacle(const Projection& projection, bool has_group_by, bool has_joins) {
  if (has_group_by) return "GROUP BY";
  if (const auto* items = std::get_if<Projection::Items>(&projection.kind)) {
    const ItemKinds k = item_kinds(*items);
    if (k.aggregate) return "an aggregate";
    if (k.window) return "a window function";
    if (has_joins) return "a JOIN";
    return std::nullopt;
  }
  if (std::holds_alternative<Projection::CountStar>(projection.kind)) return "an aggregate";
  if (has_joins) return "a JOIN";
  if (std::holds_alternative<Projection::Literals>(projection.kind)) return "a literal SELECT";
  return std::nullopt;
}

std::optional<std::string_view> for_update_obstacle(const Projection& projection, bool has_group_by, bool has_having,
                                                    bool distinct, bool has_joins) {
  if (has_group_by) return "GROUP BY";
  if (has_having) return "HAVING";
  if (const auto* items = std::get_if<Projection::Items>(&projection.kind)) {
    const ItemKinds k = item_kinds(*items);
    if (k.aggregate) return "an aggregate";
    if (k.window) return "a window function";
    if (distinct) return "DISTINCT";
    if (has_joins) return "a JOIN";
    return std::nullopt;
  }
  if (std::holds_alternative<Projection::CountStar>(projection.kind)) return "an aggregate";
  if (distinct) return "DISTINCT";
  if (has_joins) return "a JOIN";
  if (std::holds_alternative<Projection::Literals>(projection.kind)) return "a literal SELECT";
  return std::nullopt;
}

std::string last_name_part(std::string_view name) {
  const auto dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(dot + 1));
}

}  // namespace select_rules_detail

base::Status sql_check_distinct_combination(const Projection& projection, bool has_group_by, bool has_joins) {
  const auto obstacle = select_rules_detail::distinct_obstacle(projection, has_group_by, has_joins);
  if (!obstacle) return {};
  return base::fail(SqlParser::syntax_error(
      fmt::format("DISTINCT cannot be combined with {} in this release: compute the rows in a subquery and apply "
                  "DISTINCT to that, or drop DISTINCT where it is already implied",
                  *obstacle)));
}

base::Status sql_check_for_update_combination(const Projection& projection, bool has_group_by, bool has_having,
                                              bool distinct, bool has_joins) {
  const auto obstacle =
      select_rules_detail::for_update_obstacle(projection, has_group_by, has_having, distinct, has_joins);
  if (!obstacle) return {};
  return base::fail(SqlParser::syntax_error(fmt::format(
      "FOR UPDATE cannot be combined with {}: a row lock names one stored row by its primary key, and this "
      "statement's rows are not stored rows. Lock the base rows in a plain `SELECT <columns> FROM <table> WHERE ... "
      "FOR UPDATE` first, then compute from them",
      *obstacle)));
}

base::Status sql_check_distinct_on(const std::vector<std::string>& names, const Projection& projection,
                                   bool has_group_by, bool has_joins, const std::vector<OrderBy>& order_by,
                                   bool for_update) {
  if (select_rules_detail::distinct_obstacle(projection, has_group_by, has_joins)) {
    return base::fail(SqlParser::syntax_error(
        "DISTINCT ON cannot be combined with GROUP BY, an aggregate, a window function, a JOIN or a literal SELECT "
        "in this release"));
  }
  if (for_update) {
    return base::fail(SqlParser::syntax_error(
        "DISTINCT ON cannot be combined with FOR UPDATE: an output row stands for a group of stored rows"));
  }
  if (order_by.empty()) return {};
  std::vector<std::string> on;
  for (const auto& n : names) on.push_back(select_rules_detail::last_name_part(n));
  std::vector<std::string> leading;
  for (std::size_t i = 0; i < order_by.size() && i < names.size(); ++i) {
    const auto* n = std::get_if<OrderTarget::Name>(&order_by[i].target.target);
    leading.push_back(n != nullptr ? select_rules_detail::last_name_part(n->name) : std::string());
  }
  std::sort(on.begin(), on.end());
  std::sort(leading.begin(), leading.end());
  if (on == leading) return {};
  return base::fail(SqlParser::syntax_error(
      "SELECT DISTINCT ON expressions must match the leading ORDER BY columns: the ordering decides which row of "
      "each key is first"));
}

base::Status sql_refuse_for_update_in(bool for_update, std::string_view context) {
  if (!for_update) return {};
  return base::fail(SqlParser::syntax_error(
      fmt::format("FOR UPDATE cannot be used in {}: the rows would not be locked for the calling transaction, so the "
                  "clause would parse and do nothing. Write the locking SELECT as a statement of its own inside the "
                  "transaction",
                  context)));
}

}  // namespace quorvyn::sql
