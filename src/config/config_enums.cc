#include "config/config_enums.h"

#include <array>

namespace quorvyn::config {
namespace config_enums_detail {

constexpr std::array<std::string_view, 5> kLogLevel = {"debug", "info", "warn", "error", "off"};
constexpr std::array<std::string_view, 2> kLogFormat = {"text", "json"};
constexpr std::array<std::string_view, 3> kMetricsExposure = {"off", "loopback", "public"};
constexpr std::array<std::string_view, 2> kShardPlacement = {"modulo", "rendezvous"};
constexpr std::array<std::string_view, 2> kRaftPeerRole = {"voter", "learner"};
constexpr std::array<std::string_view, 2> kRegionRole = {"primary", "replica"};
constexpr std::array<std::string_view, 2> kPlacementConsistency = {"primary", "eventual"};
constexpr std::array<std::string_view, 2> kPlacementMode = {"regional-local", "local-read"};

template <typename E, std::size_t N>
std::string_view name_of(const std::array<std::string_view, N>& names, E v) noexcept {
  const auto i = static_cast<std::size_t>(v);
  return i < N ? names[i] : std::string_view{};
}

template <typename E, std::size_t N>
std::optional<E> from_name(const std::array<std::string_view, N>& names, std::string_view name) noexcept {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace config_enums_detail

std::string_view config_name(LogLevel v) noexcept {
  return config_enums_detail::name_of(config_enums_detail::kLogLevel, v);
}
std::string_view config_name(LogFormat v) noexcept {
  return config_enums_detail::name_of(config_enums_detail::kLogFormat, v);
}
std::string_view config_name(MetricsExposure v) noexcept {
  return config_enums_detail::name_of(config_enums_detail::kMetricsExposure, v);
}
std::string_view config_name(ShardPlacement v) noexcept {
  return config_enums_detail::name_of(config_enums_detail::kShardPlacement, v);
}
std::string_view config_name(RaftPeerRole v) noexcept {
  return config_enums_detail::name_of(config_enums_detail::kRaftPeerRole, v);
}
std::string_view config_name(RegionRole v) noexcept {
  return config_enums_detail::name_of(config_enums_detail::kRegionRole, v);
}
std::string_view config_name(PlacementConsistency v) noexcept {
  return config_enums_detail::name_of(config_enums_detail::kPlacementConsistency, v);
}
std::string_view config_name(PlacementMode v) noexcept {
  return config_enums_detail::name_of(config_enums_detail::kPlacementMode, v);
}

std::optional<LogLevel> config_log_level_from_name(std::string_view n) noexcept {
  return config_enums_detail::from_name<LogLevel>(config_enums_detail::kLogLevel, n);
}
std::optional<LogFormat> config_log_format_from_name(std::string_view n) noexcept {
  return config_enums_detail::from_name<LogFormat>(config_enums_detail::kLogFormat, n);
}
std::optional<MetricsExposure> config_metrics_exposure_from_name(std::string_view n) noexcept {
  return config_enums_detail::from_name<MetricsExposure>(config_enums_detail::kMetricsExposure, n);
}
std::optional<ShardPlacement> config_shard_placement_from_name(std::string_view n) noexcept {
  return config_enums_detail::from_name<ShardPlacement>(config_enums_detail::kShardPlacement, n);
}
std::optional<RaftPeerRole> config_raft_peer_role_from_name(std::string_view n) noexcept {
  return config_enums_detail::from_name<RaftPeerRole>(config_enums_detail::kRaftPeerRole, n);
}
std::optional<RegionRole> config_region_role_from_name(std::string_view n) noexcept {
  return config_enums_detail::from_name<RegionRole>(config_enums_detail::kRegionRole, n);
}
std::optional<PlacementConsistency> config_placement_consistency_from_name(std::string_view n) noexcept {
  return config_enums_detail::from_name<PlacementConsistency>(config_enums_detail::kPlacementConsistency, n);
}
std::optional<PlacementMode> config_placement_mode_from_name(std::string_view n) noexcept {
  return config_enums_detail::from_name<PlacementMode>(config_enums_detail::kPlacementMode, n);
}

}  // namespace quorvyn::config
