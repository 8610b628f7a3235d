#include "sql/types/value_to_json.h"

#include <fmt/format.h>

#include <cmath>

namespace quorvyn::sql {

nlohmann::json sql_value_to_json(const SqlValue& v) {
  switch (v.kind()) {
    case SqlValueKind::Int:
      return v.as_int();
    case SqlValueKind::Double:
      return std::isfinite(v.as_double()) ? nlohmann::json(v.as_double()) : nlohmann::json(nullptr);
    case SqlValueKind::Text:
      return v.as_text();
    case SqlValueKind::Bool:
      return v.as_bool();
    case SqlValueKind::Null:
      return nullptr;
    default:
      return sql_value_display(v);
  }
}

std::string sql_frame_bound_to_sql(const FrameBound& bound) {
  switch (bound.kind) {
    case FrameBound::Kind::UnboundedPreceding:
      return "UNBOUNDED PRECEDING";
    case FrameBound::Kind::Preceding:
      return fmt::format("{} PRECEDING", bound.offset);
    case FrameBound::Kind::CurrentRow:
      return "CURRENT ROW";
    case FrameBound::Kind::Following:
      return fmt::format("{} FOLLOWING", bound.offset);
    case FrameBound::Kind::UnboundedFollowing:
      return "UNBOUNDED FOLLOWING";
  }
  return {};
}

}  // namespace quorvyn::sql
