// Process-wide registry of metrics sources: modules that keep gauges only they
// can compute register once, and the metrics page collects the current gauges
// of every live source. The registry holds its sources weakly; a source whose
// owner has dropped it is forgotten at the next collection.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvyn::log {

struct Gauge {
  std::string_view name;  // static text
  std::string_view help;  // static text
  std::uint64_t value = 0;

  bool operator==(const Gauge&) const = default;
};

class MetricsSource {
 public:
  virtual ~MetricsSource() = default;
  // The source's current gauges, or nullopt when the object it measures no
  // longer exists. Runs under the registry lock: it must not register sources.
  virtual std::optional<std::vector<Gauge>> report() = 0;
};

// Appends a source to the registry.
void pipeline_register_metrics_source(std::weak_ptr<MetricsSource> source);

// Asks every source in registration order, drops the gone ones, and merges the
// gauges by name (the first help text wins; values of the same name add up).
// Answers the merged gauges in ascending byte order of name.
std::vector<Gauge> pipeline_collect_metrics_sources();

}  // namespace quorvyn::log
