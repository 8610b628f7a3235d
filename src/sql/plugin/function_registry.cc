#include "sql/plugin/function_registry.h"
#include "base/ascii_text.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace quorvyn::sql {
namespace function_registry_detail {

using FunctionMap = std::unordered_map<std::string, SqlPluginFunctionRef>;

struct Registry {
  std::shared_mutex lock;
  std::optional<FunctionMap> map;  // absent until something is registered
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace function_registry_detail

std::optional<SqlPluginFunctionRef> sql_function_registry_lookup(std::string_view name) {
  auto& r = function_registry_detail::registry();
  const std::string key = base::ascii_lower(name);
  std::shared_lock guard(r.lock);
  if (!r.map) return std::nullopt;
  auto it = r.map->find(key);
  if (it == r.map->end()) return std::nullopt;
  return it->second;
}

std::vector<std::string> sql_function_registry_names() {
  auto& r = function_registry_detail::registry();
  std::vector<std::string> names;
  {
    std::shared_lock guard(r.lock);
    if (r.map) {
      names.reserve(r.map->size());
      for (const auto& [key, entry] : *r.map) names.push_back(key);
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

void sql_function_registry_register(SqlPluginFunction fn) {
  auto& r = function_registry_detail::registry();
  std::string key = base::ascii_lower(fn.name);
  auto entry = std::make_shared<const SqlPluginFunction>(std::move(fn));
  std::unique_lock guard(r.lock);
  if (!r.map) r.map.emplace();
  (*r.map)[std::move(key)] = std::move(entry);
}

void sql_function_registry_clear() {
  auto& r = function_registry_detail::registry();
  std::unique_lock guard(r.lock);
  r.map.reset();
}

}  // namespace quorvyn::sql
