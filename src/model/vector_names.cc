#include "model/vector_names.h"

#include <algorithm>
#include <array>
#include <limits>

#include <fmt/format.h>

#include "model/json/json_messages.h"

namespace quorvyn::model {

namespace vector_names_detail {

constexpr std::array<std::string_view, 3> kIndexKinds = {"hnsw", "ivf", "ivf_pq"};

// Large arrays grow as they are read instead of reserving their whole length up front.
constexpr std::size_t kMaxReserve = 262144;

// How a buffered value is named in an invalid-type message (null as "null").
std::string found(const nlohmann::json& v) { return v.is_null() ? "null" : json_found(v); }

// Nearest 32-bit float; beyond the range (past half a unit above the largest
// float) the infinity of that sign.
float to_f32(double d) {
  constexpr double kOverflow = 3.4028235677973366e38;  // FLT_MAX + half an ulp
  if (d >= kOverflow) return std::numeric_limits<float>::infinity();
  if (d <= -kOverflow) return -std::numeric_limits<float>::infinity();
  if (d > std::numeric_limits<float>::max()) return std::numeric_limits<float>::max();
  if (d < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::max();
  return static_cast<float>(d);
}

EngineError invalid_type(const nlohmann::json& v, std::string_view expected) {
  return json_error(json_invalid_type_message(found(v), expected));
}

}  // namespace vector_names_detail

Result<DistanceMetric> op_distance_metric_from_str(std::string_view name) {
  if (auto m = op_enum_from_name<DistanceMetric>(name)) return *m;
  return core::fail(json_error(json_unknown_variant_message(name, json_one_of(OpEnumTable<DistanceMetric>::wire))));
}

Result<DistanceMetric> op_distance_metric_from_string(std::string_view bytes) {
  return op_distance_metric_from_str(bytes);
}

Result<VectorIndexKind> op_vector_index_kind_from_string(std::string_view bytes) {
  const auto& names = vector_names_detail::kIndexKinds;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == bytes) return static_cast<VectorIndexKind>(i);
  }
  return core::fail(json_error(json_unknown_variant_message(bytes, json_one_of(names))));
}

Result<std::vector<std::uint32_t>> op_buffered_u32_list(nlohmann::json value) {
  namespace detail = vector_names_detail;
  if (!value.is_array()) return core::fail(detail::invalid_type(value, "a sequence"));
  std::vector<std::uint32_t> out;
  out.reserve(std::min(value.size(), detail::kMaxReserve));
  for (auto& element : value) {
    if (element.is_number_unsigned()) {
      auto v = element.get<std::uint64_t>();
      if (v > 4294967295ULL)
        return core::fail(json_error(json_invalid_value_message(fmt::format("integer `{}`", v), "u32")));
      out.push_back(static_cast<std::uint32_t>(v));
    } else if (element.is_number_integer()) {
      auto v = element.get<std::int64_t>();
      if (v < 0 || v > 4294967295LL) {
        return core::fail(json_error(json_invalid_value_message(fmt::format("integer `{}`", v), "u32")));
      }
      out.push_back(static_cast<std::uint32_t>(v));
    } else {
      return core::fail(detail::invalid_type(element, "u32"));
    }
  }
  return out;
}

Result<std::vector<float>> op_buffered_f32_list(nlohmann::json value) {
  namespace detail = vector_names_detail;
  if (!value.is_array()) return core::fail(detail::invalid_type(value, "a sequence"));
  std::vector<float> out;
  out.reserve(std::min(value.size(), detail::kMaxReserve));
  for (auto& element : value) {
    if (element.is_number_unsigned()) {
      out.push_back(static_cast<float>(element.get<std::uint64_t>()));
    } else if (element.is_number_integer()) {
      out.push_back(static_cast<float>(element.get<std::int64_t>()));
    } else if (element.is_number_float()) {
      out.push_back(vector_names_detail::to_f32(element.get<double>()));
    } else {
      return core::fail(detail::invalid_type(element, "f32"));
    }
  }
  return out;
}

}  // namespace quorvyn::model
