#include "sql/parser/statement/dml/returning.h"

#include <variant>

#include "sql/parser/statement/select/select_item.h"

namespace quorvyn::sql {

base::Result<std::optional<Returning>> sql_parse_returning(SqlParser& p) {
  if (!p.peek_keyword("returning")) return std::optional<Returning>{};
  p.advance();
  if (p.peek_symbol('*')) {
    p.advance();
    return std::optional<Returning>(Returning{Returning::All{}});
  }
  std::vector<Projected> items;
  while (true) {
    auto item = sql_parse_select_item(p);
    if (!item) return base::fail(item.error());
    // RETURNING reports each written row on its own; there is no group to aggregate over.
    if (std::holds_alternative<Aggregate>(item->item.item) || std::holds_alternative<WindowCall>(item->item.item)) {
      return base::fail(SqlParser::syntax_error(
          "an aggregate or window function cannot appear in RETURNING: the clause reports each row this statement "
          "wrote, one at a time, not a query over them — run a separate SELECT for that"));
    }
    items.push_back(std::move(*item));
    if (!p.peek_symbol(',')) break;
    p.advance();
  }
  if (auto st = sql_check_output_names(items); !st) return base::fail(st.error());
  return std::optional<Returning>(Returning{Returning::Items{std::move(items)}});
}

}  // namespace quorvyn::sql
