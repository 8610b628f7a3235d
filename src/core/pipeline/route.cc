#include "core/pipeline/route.h"

#include <fmt/format.h>

namespace quorvyn::core {

std::string route_label(const Route& route) {
  struct Labeler {
    std::string operator()(const RouteLocalCache&) const { return "local_cache"; }
    std::string operator()(const RouteLocalModule& r) const {
      return fmt::format("local_module:{}", module_kind_name(r.kind));
    }
    std::string operator()(const RouteRemoteRegion& r) const { return fmt::format("remote_region:{}", r.address); }
    std::string operator()(const RouteReject& r) const { return fmt::format("reject:{}", r.reason); }
  };
  return std::visit(Labeler{}, route);
}

std::optional<ModuleKind> route_module(const Route& route) noexcept {
  if (const auto* local = std::get_if<RouteLocalModule>(&route)) return local->kind;
  if (std::holds_alternative<RouteLocalCache>(route)) return ModuleKind::Cache;
  return std::nullopt;
}

const std::string* RegionDirectory::address_of(std::string_view name) const {
  auto it = regions.find(std::string(name));
  return it == regions.end() ? nullptr : &it->second.endpoint;
}

RegionDirectory pipeline_region_directory_new(std::string region,
                                              const std::map<std::string, config::RegionEndpoint>& regions) {
  return RegionDirectory{std::move(region), regions};
}

std::string_view pipeline_default_region_name() noexcept { return "local"; }

}  // namespace quorvyn::core
