#include "config/config_json.h"

#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "config/config_fields.h"

namespace quorvyn::config {
namespace config_json_detail {

using nlohmann::json;

template <typename T>
concept NamedValue = std::is_enum_v<T> && requires(T t) {
  config_name(t);
};

json record_object(const auto& record);

// One key of a record, added to the object being built. The keys and their
// order come from the same field lists as the TOML reader and writer.
struct FieldToJson {
  json& object;

  template <typename T>
  void operator()(const char* key, const T& value, FieldFlag flag = FieldFlag::None) {
    if constexpr (requires { value.empty(); }) {
      if (flag == FieldFlag::OmitWhenEmpty && value.empty()) return;
    }
    if constexpr (requires { value.has_value(); }) {
      if (!value) {
        if (flag == FieldFlag::NullWhenUnset) object[key] = nullptr;
        return;
      }
      object[key] = make(*value);
    } else {
      object[key] = make(value);
    }
  }

  template <typename T>
  static json make(const T& v) {
    if constexpr (NamedValue<T>) {
      return std::string(config_name(v));
    } else if constexpr (ConfigRecord<T>) {
      return record_object(v);
    } else {
      return v;
    }
  }

  template <ConfigRecord R>
  static json make(const std::vector<R>& records) {
    json out = json::array();
    for (const auto& r : records) out.push_back(record_object(r));
    return out;
  }

  template <ConfigRecord R>
  static json make(const std::map<std::string, R>& entries) {
    json out = json::object();
    for (const auto& [name, r] : entries) out[name] = record_object(r);
    return out;
  }
};

json record_object(const auto& record) {
  json out = json::object();
  config_visit_fields(record, FieldToJson{out});
  return out;
}

}  // namespace config_json_detail

nlohmann::json config_to_json(const Config& c) {
  nlohmann::json out = nlohmann::json::object();
  config_visit_sections(
      c, [&out](const char* name, const auto& section) { out[name] = config_json_detail::FieldToJson::make(section); });
  return out;
}

}  // namespace quorvyn::config
