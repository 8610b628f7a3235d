#include "model/vector_names.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "base/json/json_messages.h"

namespace quorvyn::model {

namespace vector_names_detail {

constexpr std::array<std::string_view, 3> kIndexKinds = {"hnsw", "ivf", "ivf_pq"};

// Large arrays grow as they are read instead of reserving their whole length up front.
constexpr std::size_t kMaxReserve = 262144;

// How a buffered value is named in an invalid-type message (null as "null").
std::string found(const nlohmann::json& v) { return v.is_null() ? "null" : base::json_found(v); }

// Nearest 32-bit float, or none for a finite number beyond the 32-bit range:
// an infinity stored in a vector poisons every distance computed against it.
std::optional<float> to_f32(double d) {
  auto f = static_cast<float>(d);
  if (std::isinf(f) && std::isfinite(d)) return std::nullopt;
  return f;
}

base::EngineError invalid_type(const nlohmann::json& v, std::string_view expected) {
  return base::json_error(base::json_invalid_type_message(found(v), expected));
}

}  // namespace vector_names_detail

base::Result<VectorIndexKind> op_vector_index_kind_from_string(std::string_view bytes) {
  const auto& names = vector_names_detail::kIndexKinds;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == bytes) return static_cast<VectorIndexKind>(i);
  }
  return base::fail(base::json_error(base::json_unknown_variant_message(bytes, base::json_one_of(names))));
}

base::Result<std::vector<std::uint32_t>> op_buffered_u32_list(nlohmann::json value) {
  namespace detail = vector_names_detail;
  if (!value.is_array()) return base::fail(detail::invalid_type(value, "a sequence"));
  std::vector<std::uint32_t> out;
  out.reserve(std::min(value.size(), detail::kMaxReserve));
  for (auto& element : value) {
    if (element.is_number_unsigned()) {
      auto v = element.get<std::uint64_t>();
      if (v > 4294967295ULL)
        return base::fail(base::json_error(base::json_invalid_value_message(fmt::format("integer `{}`", v), "u32")));
      out.push_back(static_cast<std::uint32_t>(v));
    } else if (element.is_number_integer()) {
      auto v = element.get<std::int64_t>();
      if (v < 0 || v > 4294967295LL) {
        return base::fail(base::json_error(base::json_invalid_value_message(fmt::format("integer `{}`", v), "u32")));
      }
      out.push_back(static_cast<std::uint32_t>(v));
    } else {
      return base::fail(detail::invalid_type(element, "u32"));
    }
  }
  return out;
}

base::Result<std::vector<float>> op_buffered_f32_list(nlohmann::json value) {
  namespace detail = vector_names_detail;
  if (!value.is_array()) return base::fail(detail::invalid_type(value, "a sequence"));
  std::vector<float> out;
  out.reserve(std::min(value.size(), detail::kMaxReserve));
  for (auto& element : value) {
    if (element.is_number_unsigned()) {
      out.push_back(static_cast<float>(element.get<std::uint64_t>()));
    } else if (element.is_number_integer()) {
      out.push_back(static_cast<float>(element.get<std::int64_t>()));
    } else if (element.is_number_float()) {
      double d = element.get<double>();
      auto f = detail::to_f32(d);
      if (!f) return base::fail(base::json_error(base::json_invalid_value_message(base::json_found_float(d), "f32")));
      out.push_back(*f);
    } else {
      return base::fail(detail::invalid_type(element, "f32"));
    }
  }
  return out;
}

}  // namespace quorvyn::model
