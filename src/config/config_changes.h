// Which settings differ between two JSON forms of a configuration, as dotted
// paths: objects are entered member by member (union of both sides' names in
// ascending byte order, a missing member compared as null); every other value,
// arrays included, is compared whole and reported once at its own path.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvyn::config {

void config_json_changed_paths(const std::string& prefix, const nlohmann::json& old_value,
                               const nlohmann::json& new_value, std::vector<std::string>& changed);

}  // namespace quorvyn::config
