// Config: the one value that describes how a node runs. A plain record of 31
// sections in a fixed declaration order (the order the TOML writer emits and the
// JSON form lists them). It exists either as the built-in configuration
// (config_default) or as a loaded file whose missing sections and keys take the
// very same defaults. Consumers hold it read-only.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_cluster.h"
#include "config/config_entries.h"
#include "config/config_integrations.h"
#include "config/config_server.h"
#include "config/config_services.h"

namespace quorvyn::config {

struct Config {
  ServerConfig server;                                                    // 0
  ModulesConfig modules;                                                  // 1
  ResourcesConfig resources;                                              // 2
  CacheConfig cache;                                                      // 3
  StorageConfig storage = config_storage_defaults();                      // 4
  SecurityConfig security = config_security_defaults();                   // 5
  LlmConfig llm;                                                          // 6
  BridgeConfig bridge;                                                    // 7
  LoggingConfig logging = config_logging_defaults();                      // 8
  ObservabilityConfig observability;                                      // 9
  ComputeConfig compute;                                                  // 10
  TlsConfig tls;                                                          // 11
  RegionConfig region;                                                    // 12
  ShardingConfig sharding;                                                // 13
  RaftConfig raft;                                                        // 14
  ReplicationConfig replication;                                          // 15
  CdcConfig cdc;                                                          // 16
  EmbeddingConfig embedding;                                              // 17
  ChatModelConfig chat_model;                                             // 18
  IndexAdvisorConfig index_advisor;                                       // 19
  S3Config s3;                                                            // 20
  RebalanceConfig rebalance;                                              // 21
  CacheSnapshotConfig cache_snapshot = config_cache_snapshot_defaults();  // 22
  std::vector<SyncRule> sync;                                             // 23
  std::vector<CacheRefreshRule> cache_refresh;                            // 24
  TracingConfig tracing;                                                  // 25
  std::vector<RedactionRule> redaction;                                   // 26
  TimeTravelConfig time_travel;                                           // 27
  // Named-entry maps, iterated in ascending byte order of the name.
  std::map<std::string, RegionEndpoint> regions;           // 28
  std::map<std::string, ModulePlacementConfig> placement;  // 29
  std::map<std::string, ProjectionConfig> projections;     // 30

  bool operator==(const Config&) const = default;
};

// The 31 section names in declaration order.
inline constexpr std::array<std::string_view, 31> kConfigSectionNames = {
    "server",    "modules",        "resources",     "cache",         "storage",    "security",      "llm",
    "bridge",    "logging",        "observability", "compute",       "tls",        "region",        "sharding",
    "raft",      "replication",    "cdc",           "embedding",     "chat_model", "index_advisor", "s3",
    "rebalance", "cache_snapshot", "sync",          "cache_refresh", "tracing",    "redaction",     "time_travel",
    "regions",   "placement",      "projections"};

// The module names a [placement] key or a projection's model may name.
inline constexpr std::array<std::string_view, 7> kConfigModuleNames = {"sql",   "document", "cache",  "vector",
                                                                       "graph", "llm",      "cluster"};

// The built-in configuration: every section at its defaults, lists and maps
// empty. Each call builds a fresh record.
Config config_default();

}  // namespace quorvyn::config
