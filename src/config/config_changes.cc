#include "config/config_changes.h"

namespace quorvyn::config {

namespace config_changes_detail {

// Same kind and same value. nlohmann's own == treats 1 and 1.0 as equal, which
// a configuration never holds; comparing the kinds first keeps it exact anyway.
bool same_json(const nlohmann::json& a, const nlohmann::json& b) {
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!same_json(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      auto other = b.find(it.key());
      if (other == b.end() || !same_json(it.value(), *other)) return false;
    }
    return true;
  }
  return a == b;
}

}  // namespace config_changes_detail

void config_json_changed_paths(const std::string& prefix, const nlohmann::json& old_value,
                               const nlohmann::json& new_value, std::vector<std::string>& changed) {
  if (old_value.is_object() && new_value.is_object()) {
    static const nlohmann::json kNull;
    auto a = old_value.begin();
    auto b = new_value.begin();
    // Both objects iterate in ascending byte order: walk the union in step.
    while (a != old_value.end() || b != new_value.end()) {
      std::string name;
      const nlohmann::json* left = &kNull;
      const nlohmann::json* right = &kNull;
      if (b == new_value.end() || (a != old_value.end() && a.key() < b.key())) {
        name = a.key();
        left = &a.value();
        ++a;
      } else if (a == old_value.end() || b.key() < a.key()) {
        name = b.key();
        right = &b.value();
        ++b;
      } else {
        name = a.key();
        left = &a.value();
        right = &b.value();
        ++a;
        ++b;
      }
      config_json_changed_paths(prefix.empty() ? name : prefix + "." + name, *left, *right, changed);
    }
    return;
  }
  if (!config_changes_detail::same_json(old_value, new_value)) changed.push_back(prefix);
}

}  // namespace quorvyn::config
