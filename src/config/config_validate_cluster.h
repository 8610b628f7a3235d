// The validation rules for cluster, exposure and topology settings: sharding,
// raft membership and peer TLS, the bridge and its browser origins, the probe
// listener, the compute backend, event retention, the security posture of the
// listeners and the region topology. They refuse a node that could not form or
// serve its cluster, or that would expose development or default credentials on
// a network-reachable bind. config_validate runs them after the section rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "config/config.h"

namespace quorvyn::config {

std::optional<std::string> config_check_sharding(const ShardingConfig& sharding);
// node_id is the effective node id (config_effective_node_id).
std::optional<std::string> config_check_raft(const RaftConfig& raft, std::string_view node_id);
// Raft needs the cluster module, which handles inbound raft messages.
std::optional<std::string> config_check_raft_cluster_module(const Config& config);
std::optional<std::string> config_check_bridge_origins(const BridgeConfig& bridge);
std::optional<std::string> config_check_observability(const ObservabilityConfig& observability);
std::optional<std::string> config_check_compute(const ComputeConfig& compute);
std::optional<std::string> config_check_replication_retention(const EventRetentionConfig& retention);
// Refuses dev_auth and the published default administrator on a network-reachable bind.
base::Status config_check_security(const Config& config);
// [regions], then [placement], then [projections], each in name order.
base::Status config_check_topology(const Config& config);

}  // namespace quorvyn::config
