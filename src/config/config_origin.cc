#include "config/config_origin.h"

#include <atomic>

#include "config/config_changes.h"
#include "config/config_json.h"
#include "config/config_load.h"

namespace quorvyn::config {

namespace config_origin_detail {

// Filled at most once and never freed: readers may hold the pointer for the
// life of the process without a lock.
std::atomic<const ConfigOrigin*> g_origin{nullptr};

}  // namespace config_origin_detail

void config_origin_offer(std::string path, nlohmann::json snapshot) {
  using config_origin_detail::g_origin;
  if (g_origin.load(std::memory_order_acquire) != nullptr) return;
  auto* offered = new ConfigOrigin{std::move(path), std::move(snapshot)};
  const ConfigOrigin* expected = nullptr;
  if (!g_origin.compare_exchange_strong(expected, offered, std::memory_order_acq_rel)) delete offered;
}

const ConfigOrigin* config_origin() noexcept { return config_origin_detail::g_origin.load(std::memory_order_acquire); }

std::optional<base::Result<ConfigReload>> config_reload_as_json() {
  const ConfigOrigin* origin = config_origin();
  if (origin == nullptr) return std::nullopt;
  auto config = config_load_file(origin->path);
  if (!config) return base::Result<ConfigReload>(std::unexpected(std::move(config.error())));
  ConfigReload reload{std::move(*config), {}};
  config_json_changed_paths("", origin->snapshot, config_to_json(reload.config), reload.changed_paths);
  return base::Result<ConfigReload>(std::move(reload));
}

}  // namespace quorvyn::config
