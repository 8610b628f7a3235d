// The entry records of the configuration: elements of its arrays of tables
// ([[sharding.nodes]], [[raft.peers]], [[s3.keys]], [[sync]], [[cache_refresh]],
// [[redaction]]) and values of its named-entry maps ([regions.<name>],
// [placement.<module>], [projections.<name>]). Fields are in declaration order,
// which is also the order they are written and read by position. Required keys
// have no meaningful default; the loader refuses an entry without them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/config_enums.h"

namespace quorvyn::config {

// A node that owns shards. Required: id, address.
struct ShardNode {
  std::string id;
  std::string address;  // the node's native host:port

  bool operator==(const ShardNode&) const = default;
};

// One member of the raft group. Required: id, address.
struct RaftPeerConfig {
  std::string id;
  std::string address;  // the member's native host:port
  RaftPeerRole role = RaftPeerRole::Voter;

  bool operator==(const RaftPeerConfig&) const = default;
};

// One access key of the S3 gateway. The secret itself lives in the environment
// variable named by secret_env, never in the file.
struct S3AccessKey {
  std::string access_key_id;
  std::string secret_env;
  std::vector<std::string> roles{"app"};
  std::string database = "main";

  bool operator==(const S3AccessKey&) const = default;
};

// Follows the replication event log and copies documents or rows into a vector
// collection and/or a graph.
struct SyncRule {
  std::string name;
  std::string database = "main";
  std::string source_collection;
  std::string source_table;
  std::string source_key = "id";
  std::string text_field;
  std::string target_vector;
  std::string target_graph;
  std::string node_label = "Document";
  std::vector<std::string> metadata_fields;
  std::uint64_t poll_ms = 1000;

  bool operator==(const SyncRule&) const = default;
};

// Runs an SQL query periodically and stores its result in the cache.
struct CacheRefreshRule {
  std::string name;
  std::string database = "main";
  std::string namespace_ = "refresh";  // key `namespace`
  std::string key;
  std::string sql;
  std::uint64_t every_ms = 60000;
  std::uint64_t ttl_ms = 0;  // 0 stores without expiry

  bool operator==(const CacheRefreshRule&) const = default;
};

// Extra fields to redact for one source of one data model. All keys required.
struct RedactionRule {
  std::string model;
  std::string source;
  std::vector<std::string> fields;

  bool operator==(const RedactionRule&) const = default;
};

// How to reach another region; the map key is the region's name. Required:
// endpoint (also spelt `address` in the file).
struct RegionEndpoint {
  std::string endpoint;  // host:port, optionally prefixed "quorvyn://"
  RegionRole role = RegionRole::Primary;
  bool tls = false;
  std::string server_name;  // empty: the host part of endpoint
  std::optional<std::string> ca_file;
  std::optional<std::string> client_cert_file;
  std::optional<std::string> client_key_file;

  bool operator==(const RegionEndpoint&) const = default;
};

// Where one module's data lives across regions; the map key is a module name.
// Unset optionals are interpreted by the region router.
struct ModulePlacementConfig {
  std::optional<std::string> primary_region;
  std::vector<std::string> replicas;
  std::optional<PlacementConsistency> consistency;
  std::optional<PlacementMode> mode;
  std::optional<bool> replicate;
  std::optional<bool> enabled;

  bool operator==(const ModulePlacementConfig&) const = default;
};

// The refresh mode a projection gets when its entry names none.
std::string config_default_projection_refresh();

// Projects a source in one region to a target in another. Required:
// source_region, source_model, target_region, target_model.
struct ProjectionConfig {
  std::string source_region;
  std::string source_model;
  std::optional<std::string> source_table;
  std::string target_region;
  std::string target_model;
  std::optional<std::string> target_collection;
  std::string refresh = config_default_projection_refresh();
  std::vector<std::string> fields;

  bool operator==(const ProjectionConfig&) const = default;
};

// The records the loader starts an entry from before it overwrites the keys present.
SyncRule config_sync_rule_defaults();
CacheRefreshRule config_cache_refresh_rule_defaults();
S3AccessKey config_s3_access_key_defaults();

}  // namespace quorvyn::config
