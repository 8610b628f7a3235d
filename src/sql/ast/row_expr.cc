#include "sql/ast/row_expr.h"

#include <array>

namespace quorvyn::sql {

std::string_view row_expr_variant_name(std::size_t index) {
  static constexpr std::array<std::string_view, kRowExprVariantCount> kNames = {
      "Value",  "Column",   "Binary", "Not",  "Compare", "And",     "Or",
      "Concat", "Coalesce", "Case",   "Call", "Cast",    "Between", "InList"};
  return index < kNames.size() ? kNames[index] : std::string_view{};
}

}  // namespace quorvyn::sql
