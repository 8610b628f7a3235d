// Configuration sections 11 to 15: [tls], [region], [sharding], [raft] and
// [replication]. Defaults are the member initializers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/config_entries.h"
#include "config/config_enums.h"

namespace quorvyn::config {

// [tls]: TLS of the native protocol listener.
struct TlsConfig {
  bool enabled = false;
  std::string cert_file;
  std::string key_file;
  std::string ca_file;  // trust anchor for client certificates
  bool require_client_cert = false;

  bool operator==(const TlsConfig&) const = default;
};

// [region]: this node's place in a multi-region fabric. An absent id/node_id
// falls back to [server]; a present empty one is the empty text.
struct RegionConfig {
  std::optional<std::string> id;
  std::optional<std::string> node_id;
  std::optional<std::string> service_user;
  std::optional<std::string> service_password_env;  // names the variable, never the secret
  std::uint32_t max_hops = 4;

  bool operator==(const RegionConfig&) const = default;
};

// [sharding].
struct ShardingConfig {
  bool enabled = false;
  std::uint32_t shards = 0;
  std::vector<ShardNode> nodes;
  ShardPlacement placement = ShardPlacement::Modulo;

  bool operator==(const ShardingConfig&) const = default;
};

// [raft]. The peer TLS texts use the empty text for "not set".
struct RaftConfig {
  bool enabled = false;
  std::uint64_t tick_ms = 50;
  std::optional<std::string> state_file;  // absent: raft-state.json in data_dir
  bool replicate_writes = false;
  bool linearizable_reads = false;
  bool forward_writes = false;
  bool pre_vote = false;
  std::uint64_t snapshot_threshold_entries = 0;  // 0 = no log compaction
  bool peer_tls = false;
  std::string peer_ca_file;
  std::string peer_server_name;
  std::string peer_cert_file;
  std::string peer_key_file;
  std::vector<RaftPeerConfig> peers;  // this node included
  std::vector<std::string> join;      // host:port of members a new learner contacts

  bool operator==(const RaftConfig&) const = default;
};

// [replication.retention]: retention of the replication event log.
struct EventRetentionConfig {
  bool enabled = true;
  std::uint64_t max_events = 250000;    // 0 = no bound by count
  std::uint64_t max_age_secs = 604800;  // 0 = no bound by age
  std::uint64_t interval_secs = 60;

  bool operator==(const EventRetentionConfig&) const = default;
};

// [replication].
struct ReplicationConfig {
  EventRetentionConfig retention;

  bool operator==(const ReplicationConfig&) const = default;
};

}  // namespace quorvyn::config
