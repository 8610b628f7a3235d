// The named readers of the configuration file: one per section, per nested
// table and per list or map of records. Each takes the TOML value of its key
// exactly as the document holds it and returns the record or the first read
// error. All are the one frame of config_read_record.h over the record's key
// list, so they differ only in the record they produce.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "config/config_read_record.h"

namespace quorvyn::config {

inline ConfigRead<ServerConfig> config_read_server_section(TomlValue&& value) {
  return config_read_struct<ServerConfig>(std::move(value));
}
inline ConfigRead<ModulesConfig> config_read_modules_section(TomlValue&& value) {
  return config_read_struct<ModulesConfig>(std::move(value));
}
inline ConfigRead<ResourcesConfig> config_read_resources_section(TomlValue&& value) {
  return config_read_struct<ResourcesConfig>(std::move(value));
}
inline ConfigRead<CacheConfig> config_read_cache_section(TomlValue&& value) {
  return config_read_struct<CacheConfig>(std::move(value));
}
inline ConfigRead<StorageConfig> config_read_storage_section(TomlValue&& value) {
  return config_read_struct<StorageConfig>(std::move(value));
}
inline ConfigRead<SecurityConfig> config_read_security_section(TomlValue&& value) {
  return config_read_struct<SecurityConfig>(std::move(value));
}
inline ConfigRead<LlmConfig> config_read_llm_section(TomlValue&& value) {
  return config_read_struct<LlmConfig>(std::move(value));
}
inline ConfigRead<BridgeConfig> config_read_bridge_section(TomlValue&& value) {
  return config_read_struct<BridgeConfig>(std::move(value));
}
inline ConfigRead<LoggingConfig> config_read_logging_section(TomlValue&& value) {
  return config_read_struct<LoggingConfig>(std::move(value));
}
inline ConfigRead<ObservabilityConfig> config_read_observability_section(TomlValue&& value) {
  return config_read_struct<ObservabilityConfig>(std::move(value));
}
inline ConfigRead<ComputeConfig> config_read_compute_section(TomlValue&& value) {
  return config_read_struct<ComputeConfig>(std::move(value));
}
inline ConfigRead<TlsConfig> config_read_tls_section(TomlValue&& value) {
  return config_read_struct<TlsConfig>(std::move(value));
}
inline ConfigRead<RegionConfig> config_read_region_section(TomlValue&& value) {
  return config_read_struct<RegionConfig>(std::move(value));
}
inline ConfigRead<ShardingConfig> config_read_sharding_section(TomlValue&& value) {
  return config_read_struct<ShardingConfig>(std::move(value));
}
inline ConfigRead<RaftConfig> config_read_raft_section(TomlValue&& value) {
  return config_read_struct<RaftConfig>(std::move(value));
}
inline ConfigRead<ReplicationConfig> config_read_replication_section(TomlValue&& value) {
  return config_read_struct<ReplicationConfig>(std::move(value));
}
inline ConfigRead<CdcConfig> config_read_cdc_section(TomlValue&& value) {
  return config_read_struct<CdcConfig>(std::move(value));
}
inline ConfigRead<EmbeddingConfig> config_read_embedding_section(TomlValue&& value) {
  return config_read_struct<EmbeddingConfig>(std::move(value));
}
inline ConfigRead<ChatModelConfig> config_read_chat_model_section(TomlValue&& value) {
  return config_read_struct<ChatModelConfig>(std::move(value));
}
inline ConfigRead<IndexAdvisorConfig> config_read_index_advisor_section(TomlValue&& value) {
  return config_read_struct<IndexAdvisorConfig>(std::move(value));
}
inline ConfigRead<S3Config> config_read_s3_section(TomlValue&& value) {
  return config_read_struct<S3Config>(std::move(value));
}
inline ConfigRead<RebalanceConfig> config_read_rebalance_section(TomlValue&& value) {
  return config_read_struct<RebalanceConfig>(std::move(value));
}
inline ConfigRead<CacheSnapshotConfig> config_read_cache_snapshot_section(TomlValue&& value) {
  return config_read_struct<CacheSnapshotConfig>(std::move(value));
}
inline ConfigRead<TracingConfig> config_read_tracing_section(TomlValue&& value) {
  return config_read_struct<TracingConfig>(std::move(value));
}
inline ConfigRead<TimeTravelConfig> config_read_time_travel_section(TomlValue&& value) {
  return config_read_struct<TimeTravelConfig>(std::move(value));
}

// Nested tables.
inline ConfigRead<LoginRateLimitConfig> config_read_login_rate_limit(TomlValue&& value) {
  return config_read_struct<LoginRateLimitConfig>(std::move(value));
}
inline ConfigRead<BridgeTlsConfig> config_read_bridge_tls(TomlValue&& value) {
  return config_read_struct<BridgeTlsConfig>(std::move(value));
}
inline ConfigRead<AuditConfig> config_read_audit(TomlValue&& value) {
  return config_read_struct<AuditConfig>(std::move(value));
}
inline ConfigRead<EventRetentionConfig> config_read_retention(TomlValue&& value) {
  return config_read_struct<EventRetentionConfig>(std::move(value));
}

// Lists of records ([[sync]], [[sharding.nodes]], ...).
inline ConfigRead<std::vector<SyncRule>> config_read_sync_rules(TomlValue&& value) {
  return config_read_record_list<SyncRule>(std::move(value));
}
inline ConfigRead<std::vector<CacheRefreshRule>> config_read_cache_refresh_rules(TomlValue&& value) {
  return config_read_record_list<CacheRefreshRule>(std::move(value));
}
inline ConfigRead<std::vector<RedactionRule>> config_read_redaction_rules(TomlValue&& value) {
  return config_read_record_list<RedactionRule>(std::move(value));
}
inline ConfigRead<std::vector<ShardNode>> config_read_sharding_nodes(TomlValue&& value) {
  return config_read_record_list<ShardNode>(std::move(value));
}
inline ConfigRead<std::vector<RaftPeerConfig>> config_read_raft_peers(TomlValue&& value) {
  return config_read_record_list<RaftPeerConfig>(std::move(value));
}
inline ConfigRead<std::vector<S3AccessKey>> config_read_s3_keys(TomlValue&& value) {
  return config_read_record_list<S3AccessKey>(std::move(value));
}

// Maps of named entries, ordered by name.
inline ConfigRead<std::map<std::string, RegionEndpoint>> config_read_regions_section(TomlValue&& value) {
  return config_read_record_map<RegionEndpoint>(std::move(value));
}
inline ConfigRead<std::map<std::string, ModulePlacementConfig>> config_read_placement_section(TomlValue&& value) {
  return config_read_record_map<ModulePlacementConfig>(std::move(value));
}
inline ConfigRead<std::map<std::string, ProjectionConfig>> config_read_projections_section(TomlValue&& value) {
  return config_read_record_map<ProjectionConfig>(std::move(value));
}

}  // namespace quorvyn::config
