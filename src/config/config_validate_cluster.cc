#include "config/config_validate_cluster.h"

#include <array>
#include <set>

#include <fmt/format.h>

#include "base/ascii_text.h"
#include "config/config_queries.h"
#include "config/config_text.h"

namespace quorvyn::config {
namespace config_validate_cluster_detail {

constexpr std::array<std::string_view, 3> kComputeBackends = {"auto", "cpu", "cuda"};
// The origin of a Studio development server on this machine, offered in the
// refusal of a wildcard origin as what to list instead.
constexpr std::string_view kStudioDevOrigin = "http://localhost:5173";

bool is_module_name(std::string_view name) {
  for (std::string_view m : kConfigModuleNames) {
    if (m == name) return true;
  }
  return false;
}

std::optional<std::string> check_raft_peer_tls(const RaftConfig& raft) {
  if (!raft.peer_tls) return std::nullopt;
  if (config_is_blank(raft.peer_ca_file)) {
    return "raft.peer_tls = true requires raft.peer_ca_file — without a trust anchor every peer certificate is "
           "refused, and failing at startup is clearer than a cluster that never forms";
  }
  if (config_is_blank(raft.peer_server_name)) {
    return "raft.peer_tls = true requires raft.peer_server_name — the name to expect on a peer's certificate. "
           "Without it a certificate issued for any other host would be accepted on the CA alone";
  }
  if (config_is_blank(raft.peer_cert_file) != config_is_blank(raft.peer_key_file)) {
    return "raft.peer_cert_file and raft.peer_key_file must be set together (a client certificate is unusable "
           "without its key)";
  }
  return std::nullopt;
}

std::optional<std::string> check_raft_peers(const RaftConfig& raft, std::string_view node_id) {
  if (raft.peers.empty()) return "raft requires [[raft.peers]] entries (including this node)";
  std::set<std::string_view> seen;
  for (const RaftPeerConfig& p : raft.peers) {
    if (config_is_blank(p.id)) return "a [[raft.peers]] entry has an empty id";
    if (config_is_blank(p.address)) return fmt::format("raft peer `{}` has an empty address", p.id);
    if (!seen.insert(p.id).second) return fmt::format("duplicate raft peer id `{}`", p.id);
  }
  if (!seen.contains(node_id)) {
    return fmt::format(
        "this node's id `{}` is not in [[raft.peers]] — every member must list itself (set [region] node_id or "
        "[server] node_id to match a peer id)",
        node_id);
  }
  return std::nullopt;
}

// Membership: a joining node starts as a learner; otherwise the voters must be
// able to elect a leader and survive a failure.
std::optional<std::string> check_raft_membership(const RaftConfig& raft, std::string_view node_id) {
  if (!raft.join.empty()) {
    for (const RaftPeerConfig& p : raft.peers) {
      if (p.id == node_id && p.role == RaftPeerRole::Voter) {
        return "raft.join requires this node's own [[raft.peers]] entry to have role =                      "
               "\"learner\" — it becomes a voter once it has caught up, never by starting";
      }
    }
    for (const std::string& address : raft.join) {
      if (address.find(':') == std::string::npos) return "every raft.join entry is a member's native host:port";
    }
    return std::nullopt;
  }
  std::size_t voters = 0;
  for (const RaftPeerConfig& p : raft.peers) voters += p.role == RaftPeerRole::Voter ? 1 : 0;
  if (voters == 0) {
    return "raft requires at least one [[raft.peers]] entry with role = \"voter\" — a group of learners can never "
           "elect a leader and would never commit anything";
  }
  if (voters == 2) {
    return "a 2-voter raft group cannot tolerate any failure (a majority of 2 is 2) — use 3 or more voters. "
           "Learners do not count: they never vote";
  }
  return std::nullopt;
}

std::optional<std::string> check_origin(std::string_view raw) {
  const std::string_view origin = config_trim(raw);
  if (origin.empty()) return "bridge.allowed_origins must not contain an empty entry";
  if (origin == "*") {
    return fmt::format(
        "bridge.allowed_origins must not contain `*`: the bridge mints a session token at POST /auth/login, and a "
        "wildcard origin lets any web page read that token out of the response. List the exact origins instead "
        "(e.g. \"{}\"), or leave the list empty — Studio is served by this bridge and is same-origin.",
        kStudioDevOrigin);
  }
  if (origin == "local") return std::nullopt;
  std::string_view after_scheme;
  if (origin.starts_with("http://")) {
    after_scheme = origin.substr(7);
  } else if (origin.starts_with("https://")) {
    after_scheme = origin.substr(8);
  } else {
    return fmt::format("bridge.allowed_origins entry {} must start with http:// or https://, or be \"local\"",
                       config_quote_debug(origin));
  }
  if (after_scheme.find('/') != std::string_view::npos) {
    return fmt::format(
        "bridge.allowed_origins entry {} must be a bare origin (scheme://host[:port]) with no path or trailing slash",
        config_quote_debug(origin));
  }
  return std::nullopt;
}

std::optional<std::string> check_regions(const Config& config) {
  for (const auto& [name, region] : config.regions) {
    if (config_is_blank(name)) return "region id must not be empty";
    if (config_is_blank(region.endpoint)) return fmt::format("region `{}` must have a non-empty address", name);
    if (region.tls && region.client_cert_file.has_value() != region.client_key_file.has_value()) {
      return fmt::format("regions.{}: client_cert_file and client_key_file must both be set (or neither) for mTLS",
                         name);
    }
  }
  return std::nullopt;
}

std::optional<std::string> check_placement(const Config& config) {
  for (const auto& [module, placement] : config.placement) {
    if (!is_module_name(module)) return fmt::format("placement for unknown module `{}`", module);
    if (placement.primary_region && !config_is_known_region(config, *placement.primary_region)) {
      return fmt::format("placement.{}.primary_region `{}` is not a known region", module, *placement.primary_region);
    }
    for (const std::string& replica : placement.replicas) {
      if (!config_is_known_region(config, replica)) {
        return fmt::format("placement.{}.replicas contains unknown region `{}`", module, replica);
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> check_projections(const Config& config) {
  for (const auto& [name, p] : config.projections) {
    if (!config_is_known_region(config, p.source_region)) {
      return fmt::format("projection `{}` source_region `{}` is not a known region", name, p.source_region);
    }
    if (!config_is_known_region(config, p.target_region)) {
      return fmt::format("projection `{}` target_region `{}` is not a known region", name, p.target_region);
    }
    if (!is_module_name(p.source_model)) {
      return fmt::format("projection `{}` source_model `{}` is not a valid module", name, p.source_model);
    }
    if (!is_module_name(p.target_model)) {
      return fmt::format("projection `{}` target_model `{}` is not a valid module", name, p.target_model);
    }
  }
  return std::nullopt;
}

}  // namespace config_validate_cluster_detail

std::optional<std::string> config_check_sharding(const ShardingConfig& sharding) {
  if (!sharding.enabled) return std::nullopt;
  if (sharding.shards == 0) return "sharding.shards must be >= 1 when sharding is enabled";
  if (sharding.nodes.empty()) return "sharding requires at least one entry in [[sharding.nodes]]";
  if (sharding.shards < sharding.nodes.size()) {
    return fmt::format("sharding.shards ({}) must be >= the number of nodes ({}) so every node owns a shard",
                       sharding.shards, sharding.nodes.size());
  }
  std::set<std::string_view> seen;
  for (const ShardNode& node : sharding.nodes) {
    if (config_is_blank(node.id)) return "a [[sharding.nodes]] entry has an empty id";
    if (config_is_blank(node.address)) return fmt::format("sharding node `{}` has an empty address", node.id);
    if (!seen.insert(node.id).second) return fmt::format("duplicate sharding node id `{}`", node.id);
  }
  return std::nullopt;
}

std::optional<std::string> config_check_raft(const RaftConfig& raft, std::string_view node_id) {
  namespace d = config_validate_cluster_detail;
  if (!raft.enabled) return std::nullopt;
  if (raft.tick_ms == 0) return "raft.tick_ms must be >= 1";
  if (raft.linearizable_reads && !raft.replicate_writes) {
    return "raft.linearizable_reads requires raft.replicate_writes (a read-index guarantees nothing if writes bypass "
           "the log)";
  }
  if (raft.forward_writes && !raft.replicate_writes) {
    return "raft.forward_writes requires raft.replicate_writes (without it a follower accepts writes locally, so "
           "there is nothing to forward)";
  }
  if (auto m = d::check_raft_peer_tls(raft)) return m;
  if (auto m = d::check_raft_peers(raft, node_id)) return m;
  return d::check_raft_membership(raft, node_id);
}

std::optional<std::string> config_check_raft_cluster_module(const Config& config) {
  if (config.raft.enabled && !config.modules.cluster) {
    return "[raft] requires the cluster module ([modules] cluster = true) — inbound Raft messages are handled by the "
           "cluster core";
  }
  return std::nullopt;
}

std::optional<std::string> config_check_bridge_origins(const BridgeConfig& bridge) {
  if (bridge.enabled && bridge.session_ttl_minutes == 0) {
    return "bridge.session_ttl_minutes must be >= 1 (a zero TTL expires every session immediately)";
  }
  // Origins are checked even while the bridge is off, so a later switch-on cannot expose them.
  for (const std::string& origin : bridge.allowed_origins) {
    if (auto m = config_validate_cluster_detail::check_origin(origin)) return m;
  }
  if (bridge.tls.enabled && (config_is_blank(bridge.tls.cert_file) || config_is_blank(bridge.tls.key_file))) {
    return "bridge.tls.enabled = true requires both cert_file and key_file";
  }
  return std::nullopt;
}

std::optional<std::string> config_check_observability(const ObservabilityConfig& observability) {
  if (observability.enabled && config_is_blank(observability.host)) return "observability.host must not be empty";
  return std::nullopt;
}

std::optional<std::string> config_check_compute(const ComputeConfig& compute) {
  namespace d = config_validate_cluster_detail;
  const std::string backend = base::ascii_lower(config_trim(compute.backend));
  for (std::string_view known : d::kComputeBackends) {
    if (backend == known) return std::nullopt;
  }
  return fmt::format("compute.backend must be one of {} (got `{}`)", fmt::join(d::kComputeBackends, ", "),
                     compute.backend);
}

std::optional<std::string> config_check_replication_retention(const EventRetentionConfig& retention) {
  if (!retention.enabled) return std::nullopt;
  if (retention.max_events == 0 && retention.max_age_secs == 0) {
    return "replication.retention: max_events and max_age_secs are both 0, so the window has no bound. Set at least "
           "one of them, or set enabled = false to keep every event (resident memory then grows with every write "
           "ever served)";
  }
  if (retention.interval_secs == 0) {
    return "replication.retention.interval_secs must be at least 1 when retention is enabled: a zero interval is a "
           "spin, not a schedule";
  }
  return std::nullopt;
}

base::Status config_check_security(const Config& config) {
  if (config.security.login_rate_limit.user_backoff_cap_secs == 0) {
    return base::fail(base::EngineError::config(
        "[security.login_rate_limit] user_backoff_cap_secs must be at least 1: a cap of 0 would make every "
        "throttled username wait for nothing"));
  }
  const std::optional<std::string> exposure = config_check_bind_exposure(config);
  if (!exposure) return {};
  if (config.security.dev_auth) {
    return base::fail(base::EngineError::config(fmt::format(
        "[security] dev_auth = true accepts ANY non-empty username/secret and grants the `admin` role, so it must "
        "not be combined with a network-reachable bind ({}). Either bind loopback (127.0.0.1 / ::1) for local "
        "development, or set dev_auth = false and seed an admin with `quorvyn auth init-admin`.",
        *exposure)));
  }
  if (config_check_default_admin_exposure(config)) {
    return base::fail(base::EngineError::config(fmt::format(
        "[security] allow_default_admin = true seeds `{}` with the published built-in password, which is not a "
        "credential, so it must not be combined with a network-reachable bind ({}). Either set allow_default_admin "
        "= false and seed an admin with `quorvyn auth init-admin`, or supply a real default_admin_password.",
        config.security.default_admin_user, *exposure)));
  }
  return {};
}

base::Status config_check_topology(const Config& config) {
  namespace d = config_validate_cluster_detail;
  std::optional<std::string> m = d::check_regions(config);
  if (!m) m = d::check_placement(config);
  if (!m) m = d::check_projections(config);
  if (m) return base::fail(base::EngineError::config(std::move(*m)));
  return {};
}

}  // namespace quorvyn::config
