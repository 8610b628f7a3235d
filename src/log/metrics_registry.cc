#include "log/metrics_registry.h"

#include <map>
#include <mutex>

namespace quorvyn::log {

namespace metrics_registry_detail {

struct Registry {
  std::mutex mu;
  std::vector<std::weak_ptr<MetricsSource>> sources;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace metrics_registry_detail

void pipeline_register_metrics_source(std::weak_ptr<MetricsSource> source) {
  auto& reg = metrics_registry_detail::registry();
  std::lock_guard lock(reg.mu);
  reg.sources.push_back(std::move(source));
}

std::vector<Gauge> pipeline_collect_metrics_sources() {
  auto& reg = metrics_registry_detail::registry();
  std::map<std::string_view, Gauge> merged;  // string_view orders by unsigned bytes
  {
    std::lock_guard lock(reg.mu);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < reg.sources.size(); ++i) {
      std::optional<std::vector<Gauge>> gauges;
      if (auto source = reg.sources[i].lock()) gauges = source->report();
      if (!gauges) continue;  // gone: forgotten, the others keep their order
      if (kept != i) reg.sources[kept] = std::move(reg.sources[i]);
      ++kept;
      for (const auto& gauge : *gauges) {
        auto [it, inserted] = merged.try_emplace(gauge.name, gauge);
        if (!inserted) it->second.value += gauge.value;
      }
    }
    reg.sources.resize(kept);
  }
  std::vector<Gauge> out;
  out.reserve(merged.size());
  for (auto& [name, gauge] : merged) out.push_back(gauge);
  return out;
}

}  // namespace quorvyn::log
