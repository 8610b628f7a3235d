// The enumerations of the configuration. Each is held as its position in a fixed
// list of texts; the texts are exact and case-sensitive wherever they are read
// (TOML) or written (TOML, JSON).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvyn::config {

// [logging] level: a record below the configured level is dropped; Off drops all.
enum class LogLevel : std::uint8_t { Debug, Info, Warn, Error, Off };
// [logging] format: the line format of the general log.
enum class LogFormat : std::uint8_t { Text, Json };
// [observability] metrics: who may read /metrics.
enum class MetricsExposure : std::uint8_t { Off, Loopback, Public };
// [sharding] placement: how a key's shard maps to a node.
enum class ShardPlacement : std::uint8_t { Modulo, Rendezvous };
// role of a [[raft.peers]] entry; a learner never votes.
enum class RaftPeerRole : std::uint8_t { Voter, Learner };
// role of a [regions] entry.
enum class RegionRole : std::uint8_t { Primary, Replica };
// consistency of a [placement] entry.
enum class PlacementConsistency : std::uint8_t { Primary, Eventual };
// mode of a [placement] entry.
enum class PlacementMode : std::uint8_t { RegionalLocal, LocalRead };

// The configuration text of each value.
std::string_view config_name(LogLevel v) noexcept;
std::string_view config_name(LogFormat v) noexcept;
std::string_view config_name(MetricsExposure v) noexcept;
std::string_view config_name(ShardPlacement v) noexcept;
std::string_view config_name(RaftPeerRole v) noexcept;
std::string_view config_name(RegionRole v) noexcept;
std::string_view config_name(PlacementConsistency v) noexcept;
std::string_view config_name(PlacementMode v) noexcept;

// The value a text names (exact, case-sensitive), or nothing.
std::optional<LogLevel> config_log_level_from_name(std::string_view name) noexcept;
std::optional<LogFormat> config_log_format_from_name(std::string_view name) noexcept;
std::optional<MetricsExposure> config_metrics_exposure_from_name(std::string_view name) noexcept;
std::optional<ShardPlacement> config_shard_placement_from_name(std::string_view name) noexcept;
std::optional<RaftPeerRole> config_raft_peer_role_from_name(std::string_view name) noexcept;
std::optional<RegionRole> config_region_role_from_name(std::string_view name) noexcept;
std::optional<PlacementConsistency> config_placement_consistency_from_name(std::string_view name) noexcept;
std::optional<PlacementMode> config_placement_mode_from_name(std::string_view name) noexcept;

}  // namespace quorvyn::config
