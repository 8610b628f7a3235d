#include "storage/manifest_json.h"

#include <set>
#include <stdexcept>

#include <fmt/format.h>

#include "base/json/json_text.h"

namespace quorvyn::storage {

namespace manifest_json_detail {

// A refusal raised inside the parser callback (duplicate field, nesting).
struct CallbackRefusal : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "[json.exception.parse_error.101] parse error at ..." -> "parse error at ...".
std::string strip_exception_prefix(std::string_view what) {
  if (what.starts_with("[json.exception.")) {
    auto end = what.find("] ");
    if (end != std::string_view::npos) what.remove_prefix(end + 2);
  }
  return std::string(what);
}

}  // namespace manifest_json_detail

std::expected<nlohmann::json, std::string> storage_json_parse_strict(std::string_view text) {
  std::vector<std::set<std::string>> open_objects;
  auto callback = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using E = nlohmann::json::parse_event_t;
    // The shared reader's nesting limit: a parsed value is copied and freed
    // recursively, so depth is what bounds the stack.
    if ((event == E::object_start || event == E::array_start) && depth >= base::kJsonMaxDepth) {
      throw manifest_json_detail::CallbackRefusal("recursion limit exceeded");
    }
    if (event == E::object_start) {
      open_objects.emplace_back();
    } else if (event == E::object_end) {
      if (!open_objects.empty()) open_objects.pop_back();
    } else if (event == E::key && !open_objects.empty()) {
      std::string key = parsed.get<std::string>();
      if (!open_objects.back().insert(key).second) {
        throw manifest_json_detail::CallbackRefusal(fmt::format("duplicate field `{}`", key));
      }
    }
    return true;
  };
  try {
    return nlohmann::json::parse(text.begin(), text.end(), callback);
  } catch (const manifest_json_detail::CallbackRefusal& e) {
    return std::unexpected(std::string(e.what()));
  } catch (const std::exception& e) {
    return std::unexpected(manifest_json_detail::strip_exception_prefix(e.what()));
  }
}

std::string storage_json_unexpected(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return fmt::format("boolean `{}`", v.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return fmt::format("integer `{}`", v.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
      return fmt::format("floating point `{}`", v.get<double>());
    case nlohmann::json::value_t::string:
      return fmt::format("string {}", v.dump());
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

std::expected<std::vector<std::optional<nlohmann::json>>, std::string> storage_json_record_fields(
    const nlohmann::json& value, const std::vector<std::string_view>& fields, std::size_t min_array,
    std::string_view expected_what) {
  std::vector<std::optional<nlohmann::json>> out(fields.size());
  if (value.is_object()) {
    for (const auto& [k, v] : value.items()) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] == k) out[i] = v;
      }
    }
    return out;
  }
  if (value.is_array()) {
    if (value.size() < min_array || value.size() > fields.size()) {
      return std::unexpected(fmt::format("invalid length {}, expected {}", value.size(), expected_what));
    }
    for (std::size_t i = 0; i < value.size(); ++i) out[i] = value[i];
    return out;
  }
  return std::unexpected(fmt::format("invalid type: {}, expected {}", storage_json_unexpected(value), expected_what));
}

std::expected<std::uint64_t, std::string> storage_json_u64(const nlohmann::json& v, std::uint64_t max,
                                                           std::string_view type_name) {
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > max) return std::unexpected(fmt::format("invalid value: integer `{}`, expected {}", n, type_name));
    return n;
  }
  if (v.is_number_integer()) {
    return std::unexpected(fmt::format("invalid value: integer `{}`, expected {}", v.get<std::int64_t>(), type_name));
  }
  return std::unexpected(fmt::format("invalid type: {}, expected {}", storage_json_unexpected(v), type_name));
}

std::expected<bool, std::string> storage_json_bool(const nlohmann::json& v) {
  if (!v.is_boolean()) {
    return std::unexpected(fmt::format("invalid type: {}, expected a boolean", storage_json_unexpected(v)));
  }
  return v.get<bool>();
}

std::expected<std::string, std::string> storage_json_string(const nlohmann::json& v) {
  if (!v.is_string()) {
    return std::unexpected(fmt::format("invalid type: {}, expected a string", storage_json_unexpected(v)));
  }
  return v.get<std::string>();
}

std::expected<std::vector<std::uint64_t>, std::string> storage_json_u64_list(const nlohmann::json& v) {
  if (!v.is_array()) {
    return std::unexpected(fmt::format("invalid type: {}, expected a sequence", storage_json_unexpected(v)));
  }
  std::vector<std::uint64_t> out;
  out.reserve(v.size());
  for (const auto& e : v) {
    auto n = storage_json_u64(e, UINT64_MAX, "u64");
    if (!n) return std::unexpected(n.error());
    out.push_back(*n);
  }
  return out;
}

}  // namespace quorvyn::storage
