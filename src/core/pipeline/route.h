// Where a request is answered, with the label telemetry and diagnostics give
// each route, and the directory of configured regions the route target and
// region placement consult.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "config/config_entries.h"
#include "core/pipeline/module.h"

namespace quorvyn::core {

struct RouteLocalCache {
  bool operator==(const RouteLocalCache&) const = default;
};
struct RouteLocalModule {
  ModuleKind kind;
  bool operator==(const RouteLocalModule&) const = default;
};
struct RouteRemoteRegion {
  std::string address;
  bool operator==(const RouteRemoteRegion&) const = default;
};
struct RouteReject {
  std::string reason;
  bool operator==(const RouteReject&) const = default;
};

using Route = std::variant<RouteLocalCache, RouteLocalModule, RouteRemoteRegion, RouteReject>;

// "local_cache", "local_module:{kind}", "remote_region:{address}", "reject:{reason}".
std::string route_label(const Route& route);
// The module an answer came from: the kind of LocalModule, cache for
// LocalCache, none otherwise.
std::optional<ModuleKind> route_module(const Route& route) noexcept;

struct RegionDirectory {
  std::string region;                                     // this node's region
  std::map<std::string, config::RegionEndpoint> regions;  // configured regions by name

  // The stored address of a configured region, or nullptr.
  const std::string* address_of(std::string_view name) const;
};

RegionDirectory pipeline_region_directory_new(std::string region,
                                              const std::map<std::string, config::RegionEndpoint>& regions);

// "local": the region of pipelines built without a configuration (restores).
std::string_view pipeline_default_region_name() noexcept;

}  // namespace quorvyn::core
