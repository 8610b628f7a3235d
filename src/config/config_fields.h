// The keys of every configuration record, in declaration order, as one list
// per record. Everything that walks a configuration key by key (the TOML
// writer, the section readers, change detection) visits these lists instead of
// spelling the keys out again, so a new key is added in exactly one place.
//
// A visitor is called as v(key, member) or v(key, member, FieldFlag); the
// member is const when the record is. Sections are visited with
// config_visit_sections(config, v) as v(section_name, section_member).
#pragma once

#include <string_view>
#include <type_traits>

#include "config/config.h"

namespace quorvyn::config {

enum class FieldFlag : std::uint8_t {
  None,
  // Left out of a written file when the value is empty (raft `join`, a region's `server_name`).
  OmitWhenEmpty,
  // An unset optional: null in the JSON form (a TOML file leaves every unset key out).
  NullWhenUnset,
};

template <typename S, typename T>
concept ConfigRecordOf = std::is_same_v<std::remove_const_t<S>, T>;

template <ConfigRecordOf<ServerConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("host", s.host);
  v("port", s.port);
  v("protocol", s.protocol);
  v("node_id", s.node_id);
  v("region_id", s.region_id);
  v("shutdown_grace_secs", s.shutdown_grace_secs);
  v("max_connections", s.max_connections);
  v("idle_in_transaction_timeout_secs", s.idle_in_transaction_timeout_secs);
  v("max_pending_writes_per_transaction", s.max_pending_writes_per_transaction);
  v("rate_limit_per_sec", s.rate_limit_per_sec);
  v("rate_limit_burst", s.rate_limit_burst);
  v("query_sample_every", s.query_sample_every);
}

template <ConfigRecordOf<ModulesConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("sql", s.sql);
  v("document", s.document);
  v("cache", s.cache);
  v("vector", s.vector);
  v("graph", s.graph);
  v("llm", s.llm);
  v("cluster", s.cluster);
}

template <ConfigRecordOf<ResourcesConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("max_memory_mb", s.max_memory_mb);
  v("foreground_workers", s.foreground_workers);
  v("background_workers", s.background_workers);
  v("max_request_bytes", s.max_request_bytes);
  v("max_sql_rows", s.max_sql_rows);
  v("max_document_limit", s.max_document_limit);
  v("max_vector_top_k", s.max_vector_top_k);
  v("max_graph_neighbors", s.max_graph_neighbors);
  v("slow_query_ms", s.slow_query_ms);
  v("statement_timeout_ms", s.statement_timeout_ms);
  v("max_statement_timeout_ms", s.max_statement_timeout_ms);
  v("max_query_memory_mb", s.max_query_memory_mb);
  v("max_query_cpu_ms", s.max_query_cpu_ms);
}

template <ConfigRecordOf<CacheConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("enabled", s.enabled);
  v("max_memory_mb", s.max_memory_mb);
  v("eviction", s.eviction);
  v("sql_auto", s.sql_auto);
  v("sql_ttl_ms", s.sql_ttl_ms);
  v("hot_keys", s.hot_keys);
  v("expiry_sweep_ms", s.expiry_sweep_ms);
}

template <ConfigRecordOf<StorageConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("data_dir", s.data_dir);
  v("fsync", s.fsync);
  v("segment_max_bytes", s.segment_max_bytes);
  v("backup_dir", s.backup_dir);
  v("wal_archive_dir", s.wal_archive_dir);
  v("encryption_key_file", s.encryption_key_file);
  v("engine", s.engine);
  v("max_index_memory_mb", s.max_index_memory_mb);
  v("index_cache_entries", s.index_cache_entries);
  v("index_partition_count", s.index_partition_count);
  v("index_keys_off_heap", s.index_keys_off_heap);
  v("index_snapshot_enabled", s.index_snapshot_enabled);
  v("index_snapshot_interval_records", s.index_snapshot_interval_records);
  v("auto_compaction_enabled", s.auto_compaction_enabled);
  v("auto_compaction_interval_secs", s.auto_compaction_interval_secs);
  v("auto_compaction_min_percent", s.auto_compaction_min_percent);
  v("auto_compaction_min_bytes", s.auto_compaction_min_bytes);
  v("auto_compaction_budget_bytes", s.auto_compaction_budget_bytes);
  v("allow_checksum_failures", s.allow_checksum_failures);
  v("allow_future_format_version", s.allow_future_format_version);
}

template <ConfigRecordOf<LoginRateLimitConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("enabled", s.enabled);
  v("max_failures", s.max_failures);
  v("window_secs", s.window_secs);
  v("lockout_secs", s.lockout_secs);
  v("user_backoff_cap_secs", s.user_backoff_cap_secs);
}

template <ConfigRecordOf<SecurityConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("auth_mode", s.auth_mode);
  v("dev_auth", s.dev_auth);
  v("allow_default_admin", s.allow_default_admin);
  v("default_admin_user", s.default_admin_user);
  v("default_admin_password", s.default_admin_password);
  v("login_rate_limit", s.login_rate_limit);
}

template <ConfigRecordOf<LlmConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("toon_enabled", s.toon_enabled);
  v("redact_sensitive_by_default", s.redact_sensitive_by_default);
  v("max_export_rows", s.max_export_rows);
}

template <ConfigRecordOf<BridgeTlsConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("enabled", s.enabled);
  v("cert_file", s.cert_file);
  v("key_file", s.key_file);
}

template <ConfigRecordOf<BridgeConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("enabled", s.enabled);
  v("host", s.host);
  v("port", s.port);
  v("session_ttl_minutes", s.session_ttl_minutes);
  v("bind_session_to_ip", s.bind_session_to_ip);
  v("tls", s.tls);
  v("allowed_origins", s.allowed_origins);
}

template <ConfigRecordOf<AuditConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("enabled", s.enabled);
  v("file_name", s.file_name);
}

template <ConfigRecordOf<LoggingConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("level", s.level);
  v("log_dir", s.log_dir);
  v("to_stderr", s.to_stderr);
  v("to_file", s.to_file);
  v("file_name", s.file_name);
  v("format", s.format);
  v("max_file_bytes", s.max_file_bytes);
  v("max_files", s.max_files);
  v("request_log", s.request_log);
  v("audit", s.audit);
}

template <ConfigRecordOf<ObservabilityConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("enabled", s.enabled);
  v("host", s.host);
  v("port", s.port);
  v("metrics", s.metrics);
}

template <ConfigRecordOf<ComputeConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("backend", s.backend);
}

template <ConfigRecordOf<TlsConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("enabled", s.enabled);
  v("cert_file", s.cert_file);
  v("key_file", s.key_file);
  v("ca_file", s.ca_file);
  v("require_client_cert", s.require_client_cert);
}

template <ConfigRecordOf<RegionConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("id", s.id, FieldFlag::NullWhenUnset);
  v("node_id", s.node_id, FieldFlag::NullWhenUnset);
  v("service_user", s.service_user, FieldFlag::NullWhenUnset);
  v("service_password_env", s.service_password_env, FieldFlag::NullWhenUnset);
  v("max_hops", s.max_hops);
}

template <ConfigRecordOf<ShardNode> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("id", s.id);
  v("address", s.address);
}

template <ConfigRecordOf<ShardingConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("enabled", s.enabled);
  v("shards", s.shards);
  v("nodes", s.nodes);
  v("placement", s.placement);
}

template <ConfigRecordOf<RaftPeerConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("id", s.id);
  v("address", s.address);
  v("role", s.role);
}

template <ConfigRecordOf<RaftConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("enabled", s.enabled);
  v("tick_ms", s.tick_ms);
  v("state_file", s.state_file);
  v("replicate_writes", s.replicate_writes);
  v("linearizable_reads", s.linearizable_reads);
  v("forward_writes", s.forward_writes);
  v("pre_vote", s.pre_vote);
  v("snapshot_threshold_entries", s.snapshot_threshold_entries);
  v("peer_tls", s.peer_tls);
  v("peer_ca_file", s.peer_ca_file);
  v("peer_server_name", s.peer_server_name);
  v("peer_cert_file", s.peer_cert_file);
  v("peer_key_file", s.peer_key_file);
  v("peers", s.peers);
  v("join", s.join, FieldFlag::OmitWhenEmpty);
}

template <ConfigRecordOf<EventRetentionConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("enabled", s.enabled);
  v("max_events", s.max_events);
  v("max_age_secs", s.max_age_secs);
  v("interval_secs", s.interval_secs);
}

template <ConfigRecordOf<ReplicationConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("retention", s.retention);
}

template <ConfigRecordOf<CdcConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("webhook_url", s.webhook_url);
  v("database", s.database);
  v("consumer", s.consumer);
  v("poll_ms", s.poll_ms);
  v("batch", s.batch);
}

// [embedding] and [chat_model] share their keys.
template <typename S, typename V>
requires ConfigRecordOf<S, EmbeddingConfig> || ConfigRecordOf<S, ChatModelConfig>
void config_visit_fields(S& s, V&& v) {
  v("url", s.url);
  v("model", s.model);
  v("api_key_env", s.api_key_env);
  v("timeout_ms", s.timeout_ms);
}

template <ConfigRecordOf<IndexAdvisorConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("auto_apply", s.auto_apply);
  v("databases", s.databases);
  v("min_scans", s.min_scans);
  v("max_per_run", s.max_per_run);
  v("every_ms", s.every_ms);
}

template <ConfigRecordOf<S3AccessKey> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("access_key_id", s.access_key_id);
  v("secret_env", s.secret_env);
  v("roles", s.roles);
  v("database", s.database);
}

template <ConfigRecordOf<S3Config> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("enabled", s.enabled);
  v("keys", s.keys);
}

template <ConfigRecordOf<RebalanceConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("auto", s.auto_);
  v("wait_for_nodes_secs", s.wait_for_nodes_secs);
}

template <ConfigRecordOf<CacheSnapshotConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("interval_secs", s.interval_secs);
  v("databases", s.databases);
  v("keep", s.keep);
}

template <ConfigRecordOf<SyncRule> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("name", s.name);
  v("database", s.database);
  v("source_collection", s.source_collection);
  v("source_table", s.source_table);
  v("source_key", s.source_key);
  v("text_field", s.text_field);
  v("target_vector", s.target_vector);
  v("target_graph", s.target_graph);
  v("node_label", s.node_label);
  v("metadata_fields", s.metadata_fields);
  v("poll_ms", s.poll_ms);
}

template <ConfigRecordOf<CacheRefreshRule> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("name", s.name);
  v("database", s.database);
  v("namespace", s.namespace_);
  v("key", s.key);
  v("sql", s.sql);
  v("every_ms", s.every_ms);
  v("ttl_ms", s.ttl_ms);
}

template <ConfigRecordOf<TracingConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("otlp_endpoint", s.otlp_endpoint);
  v("service_name", s.service_name);
  v("export_interval_ms", s.export_interval_ms);
}

template <ConfigRecordOf<RedactionRule> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("model", s.model);
  v("source", s.source);
  v("fields", s.fields);
}

template <ConfigRecordOf<TimeTravelConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("databases", s.databases);
  v("interval_s", s.interval_s);
  v("keep_s", s.keep_s);
}

template <ConfigRecordOf<RegionEndpoint> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("endpoint", s.endpoint);
  v("role", s.role);
  v("tls", s.tls);
  v("server_name", s.server_name, FieldFlag::OmitWhenEmpty);
  v("ca_file", s.ca_file);
  v("client_cert_file", s.client_cert_file);
  v("client_key_file", s.client_key_file);
}

template <ConfigRecordOf<ModulePlacementConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("primary_region", s.primary_region, FieldFlag::NullWhenUnset);
  v("replicas", s.replicas);
  v("consistency", s.consistency, FieldFlag::NullWhenUnset);
  v("mode", s.mode, FieldFlag::NullWhenUnset);
  v("replicate", s.replicate, FieldFlag::NullWhenUnset);
  v("enabled", s.enabled, FieldFlag::NullWhenUnset);
}

template <ConfigRecordOf<ProjectionConfig> S, typename V>
void config_visit_fields(S& s, V&& v) {
  v("source_region", s.source_region);
  v("source_model", s.source_model);
  v("source_table", s.source_table, FieldFlag::NullWhenUnset);
  v("target_region", s.target_region);
  v("target_model", s.target_model);
  v("target_collection", s.target_collection, FieldFlag::NullWhenUnset);
  v("refresh", s.refresh);
  v("fields", s.fields);
}

// The 31 sections in declaration order.
template <ConfigRecordOf<Config> C, typename V>
void config_visit_sections(C& c, V&& v) {
  v("server", c.server);
  v("modules", c.modules);
  v("resources", c.resources);
  v("cache", c.cache);
  v("storage", c.storage);
  v("security", c.security);
  v("llm", c.llm);
  v("bridge", c.bridge);
  v("logging", c.logging);
  v("observability", c.observability);
  v("compute", c.compute);
  v("tls", c.tls);
  v("region", c.region);
  v("sharding", c.sharding);
  v("raft", c.raft);
  v("replication", c.replication);
  v("cdc", c.cdc);
  v("embedding", c.embedding);
  v("chat_model", c.chat_model);
  v("index_advisor", c.index_advisor);
  v("s3", c.s3);
  v("rebalance", c.rebalance);
  v("cache_snapshot", c.cache_snapshot);
  v("sync", c.sync);
  v("cache_refresh", c.cache_refresh);
  v("tracing", c.tracing);
  v("redaction", c.redaction);
  v("time_travel", c.time_travel);
  v("regions", c.regions);
  v("placement", c.placement);
  v("projections", c.projections);
}

// True for the record types that have a key list above.
template <typename T>
concept ConfigRecord = requires(const T& t) {
  config_visit_fields(t, [](auto&&...) {});
};

}  // namespace quorvyn::config
