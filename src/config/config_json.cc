#include "config/config_json.h"

namespace quorvyn::config {
namespace config_json_detail {

using nlohmann::json;

// Sets the member only when the optional holds a value.
void put_if_set(json& obj, const char* key, const std::optional<std::string>& value) {
  if (value) obj[key] = *value;
}

template <typename T>
json or_null(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

template <typename E>
json name_or_null(const std::optional<E>& value) {
  return value ? json(std::string(config_name(*value))) : json(nullptr);
}

json name_of(auto value) { return std::string(config_name(value)); }

json server(const ServerConfig& s) {
  return {{"host", s.host},
          {"port", s.port},
          {"protocol", s.protocol},
          {"node_id", s.node_id},
          {"region_id", s.region_id},
          {"shutdown_grace_secs", s.shutdown_grace_secs},
          {"max_connections", s.max_connections},
          {"idle_in_transaction_timeout_secs", s.idle_in_transaction_timeout_secs},
          {"max_pending_writes_per_transaction", s.max_pending_writes_per_transaction},
          {"rate_limit_per_sec", s.rate_limit_per_sec},
          {"rate_limit_burst", s.rate_limit_burst},
          {"query_sample_every", s.query_sample_every}};
}

json modules(const ModulesConfig& m) {
  return {{"sql", m.sql},     {"document", m.document}, {"cache", m.cache},    {"vector", m.vector},
          {"graph", m.graph}, {"llm", m.llm},           {"cluster", m.cluster}};
}

json resources(const ResourcesConfig& r) {
  return {{"max_memory_mb", r.max_memory_mb},
          {"foreground_workers", r.foreground_workers},
          {"background_workers", r.background_workers},
          {"max_request_bytes", r.max_request_bytes},
          {"max_sql_rows", r.max_sql_rows},
          {"max_document_limit", r.max_document_limit},
          {"max_vector_top_k", r.max_vector_top_k},
          {"max_graph_neighbors", r.max_graph_neighbors},
          {"slow_query_ms", r.slow_query_ms},
          {"statement_timeout_ms", r.statement_timeout_ms},
          {"max_statement_timeout_ms", r.max_statement_timeout_ms},
          {"max_query_memory_mb", r.max_query_memory_mb},
          {"max_query_cpu_ms", r.max_query_cpu_ms}};
}

json cache(const CacheConfig& c) {
  return {{"enabled", c.enabled},
          {"max_memory_mb", c.max_memory_mb},
          {"eviction", c.eviction},
          {"sql_auto", c.sql_auto},
          {"sql_ttl_ms", c.sql_ttl_ms},
          {"hot_keys", c.hot_keys},
          {"expiry_sweep_ms", c.expiry_sweep_ms}};
}

json storage(const StorageConfig& s) {
  json o = {{"data_dir", s.data_dir},
            {"fsync", s.fsync},
            {"segment_max_bytes", s.segment_max_bytes},
            {"engine", s.engine},
            {"max_index_memory_mb", s.max_index_memory_mb},
            {"index_cache_entries", s.index_cache_entries},
            {"index_partition_count", s.index_partition_count},
            {"index_keys_off_heap", s.index_keys_off_heap},
            {"index_snapshot_enabled", s.index_snapshot_enabled},
            {"index_snapshot_interval_records", s.index_snapshot_interval_records},
            {"auto_compaction_enabled", s.auto_compaction_enabled},
            {"auto_compaction_interval_secs", s.auto_compaction_interval_secs},
            {"auto_compaction_min_percent", s.auto_compaction_min_percent},
            {"auto_compaction_min_bytes", s.auto_compaction_min_bytes},
            {"auto_compaction_budget_bytes", s.auto_compaction_budget_bytes},
            {"allow_checksum_failures", s.allow_checksum_failures},
            {"allow_future_format_version", s.allow_future_format_version}};
  put_if_set(o, "backup_dir", s.backup_dir);
  put_if_set(o, "wal_archive_dir", s.wal_archive_dir);
  put_if_set(o, "encryption_key_file", s.encryption_key_file);
  return o;
}

json security(const SecurityConfig& s) {
  const LoginRateLimitConfig& l = s.login_rate_limit;
  return {{"auth_mode", s.auth_mode},
          {"dev_auth", s.dev_auth},
          {"allow_default_admin", s.allow_default_admin},
          {"default_admin_user", s.default_admin_user},
          {"default_admin_password", s.default_admin_password},
          {"login_rate_limit",
           {{"enabled", l.enabled},
            {"max_failures", l.max_failures},
            {"window_secs", l.window_secs},
            {"lockout_secs", l.lockout_secs},
            {"user_backoff_cap_secs", l.user_backoff_cap_secs}}}};
}

json llm(const LlmConfig& l) {
  return {{"toon_enabled", l.toon_enabled},
          {"redact_sensitive_by_default", l.redact_sensitive_by_default},
          {"max_export_rows", l.max_export_rows}};
}

json bridge(const BridgeConfig& b) {
  return {{"enabled", b.enabled},
          {"host", b.host},
          {"port", b.port},
          {"session_ttl_minutes", b.session_ttl_minutes},
          {"bind_session_to_ip", b.bind_session_to_ip},
          {"tls", {{"enabled", b.tls.enabled}, {"cert_file", b.tls.cert_file}, {"key_file", b.tls.key_file}}},
          {"allowed_origins", b.allowed_origins}};
}

json logging(const LoggingConfig& l) {
  json o = {{"level", name_of(l.level)},
            {"to_stderr", l.to_stderr},
            {"to_file", l.to_file},
            {"file_name", l.file_name},
            {"format", name_of(l.format)},
            {"max_file_bytes", l.max_file_bytes},
            {"max_files", l.max_files},
            {"request_log", l.request_log},
            {"audit", {{"enabled", l.audit.enabled}, {"file_name", l.audit.file_name}}}};
  put_if_set(o, "log_dir", l.log_dir);
  return o;
}

json observability(const ObservabilityConfig& o) {
  return {{"enabled", o.enabled}, {"host", o.host}, {"port", o.port}, {"metrics", name_of(o.metrics)}};
}

json tls(const TlsConfig& t) {
  return {{"enabled", t.enabled},
          {"cert_file", t.cert_file},
          {"key_file", t.key_file},
          {"ca_file", t.ca_file},
          {"require_client_cert", t.require_client_cert}};
}

json region(const RegionConfig& r) {
  return {{"id", or_null(r.id)},
          {"node_id", or_null(r.node_id)},
          {"service_user", or_null(r.service_user)},
          {"service_password_env", or_null(r.service_password_env)},
          {"max_hops", r.max_hops}};
}

json sharding(const ShardingConfig& s) {
  json nodes = json::array();
  for (const ShardNode& n : s.nodes) nodes.push_back({{"id", n.id}, {"address", n.address}});
  return {{"enabled", s.enabled}, {"shards", s.shards}, {"nodes", nodes}, {"placement", name_of(s.placement)}};
}

json raft(const RaftConfig& r) {
  json peers = json::array();
  for (const RaftPeerConfig& p : r.peers) {
    peers.push_back({{"id", p.id}, {"address", p.address}, {"role", name_of(p.role)}});
  }
  json o = {{"enabled", r.enabled},
            {"tick_ms", r.tick_ms},
            {"replicate_writes", r.replicate_writes},
            {"linearizable_reads", r.linearizable_reads},
            {"forward_writes", r.forward_writes},
            {"pre_vote", r.pre_vote},
            {"snapshot_threshold_entries", r.snapshot_threshold_entries},
            {"peer_tls", r.peer_tls},
            {"peer_ca_file", r.peer_ca_file},
            {"peer_server_name", r.peer_server_name},
            {"peer_cert_file", r.peer_cert_file},
            {"peer_key_file", r.peer_key_file},
            {"peers", peers}};
  put_if_set(o, "state_file", r.state_file);
  if (!r.join.empty()) o["join"] = r.join;
  return o;
}

json replication(const ReplicationConfig& r) {
  const EventRetentionConfig& t = r.retention;
  return {{"retention",
           {{"enabled", t.enabled},
            {"max_events", t.max_events},
            {"max_age_secs", t.max_age_secs},
            {"interval_secs", t.interval_secs}}}};
}

json cdc(const CdcConfig& c) {
  return {{"webhook_url", c.webhook_url},
          {"database", c.database},
          {"consumer", c.consumer},
          {"poll_ms", c.poll_ms},
          {"batch", c.batch}};
}

template <typename Endpoint>
json model_endpoint(const Endpoint& e) {
  return {{"url", e.url}, {"model", e.model}, {"api_key_env", e.api_key_env}, {"timeout_ms", e.timeout_ms}};
}

json index_advisor(const IndexAdvisorConfig& a) {
  return {{"auto_apply", a.auto_apply},
          {"databases", a.databases},
          {"min_scans", a.min_scans},
          {"max_per_run", a.max_per_run},
          {"every_ms", a.every_ms}};
}

json s3(const S3Config& s) {
  json keys = json::array();
  for (const S3AccessKey& k : s.keys) {
    keys.push_back({{"access_key_id", k.access_key_id},
                    {"secret_env", k.secret_env},
                    {"roles", k.roles},
                    {"database", k.database}});
  }
  return {{"enabled", s.enabled}, {"keys", keys}};
}

json sync(const std::vector<SyncRule>& rules) {
  json out = json::array();
  for (const SyncRule& r : rules) {
    out.push_back({{"name", r.name},
                   {"database", r.database},
                   {"source_collection", r.source_collection},
                   {"source_table", r.source_table},
                   {"source_key", r.source_key},
                   {"text_field", r.text_field},
                   {"target_vector", r.target_vector},
                   {"target_graph", r.target_graph},
                   {"node_label", r.node_label},
                   {"metadata_fields", r.metadata_fields},
                   {"poll_ms", r.poll_ms}});
  }
  return out;
}

json cache_refresh(const std::vector<CacheRefreshRule>& rules) {
  json out = json::array();
  for (const CacheRefreshRule& r : rules) {
    out.push_back({{"name", r.name},
                   {"database", r.database},
                   {"namespace", r.namespace_},
                   {"key", r.key},
                   {"sql", r.sql},
                   {"every_ms", r.every_ms},
                   {"ttl_ms", r.ttl_ms}});
  }
  return out;
}

json redaction(const std::vector<RedactionRule>& rules) {
  json out = json::array();
  for (const RedactionRule& r : rules) {
    out.push_back({{"model", r.model}, {"source", r.source}, {"fields", r.fields}});
  }
  return out;
}

json regions(const std::map<std::string, RegionEndpoint>& map) {
  json out = json::object();
  for (const auto& [name, r] : map) {
    json o = {{"endpoint", r.endpoint}, {"role", name_of(r.role)}, {"tls", r.tls}};
    if (!r.server_name.empty()) o["server_name"] = r.server_name;
    put_if_set(o, "ca_file", r.ca_file);
    put_if_set(o, "client_cert_file", r.client_cert_file);
    put_if_set(o, "client_key_file", r.client_key_file);
    out[name] = std::move(o);
  }
  return out;
}

json placement(const std::map<std::string, ModulePlacementConfig>& map) {
  json out = json::object();
  for (const auto& [name, p] : map) {
    out[name] = {{"primary_region", or_null(p.primary_region)}, {"replicas", p.replicas},
                 {"consistency", name_or_null(p.consistency)},  {"mode", name_or_null(p.mode)},
                 {"replicate", or_null(p.replicate)},           {"enabled", or_null(p.enabled)}};
  }
  return out;
}

json projections(const std::map<std::string, ProjectionConfig>& map) {
  json out = json::object();
  for (const auto& [name, p] : map) {
    out[name] = {{"source_region", p.source_region},
                 {"source_model", p.source_model},
                 {"source_table", or_null(p.source_table)},
                 {"target_region", p.target_region},
                 {"target_model", p.target_model},
                 {"target_collection", or_null(p.target_collection)},
                 {"refresh", p.refresh},
                 {"fields", p.fields}};
  }
  return out;
}

}  // namespace config_json_detail

nlohmann::json config_to_json(const Config& c) {
  namespace d = config_json_detail;
  nlohmann::json out = nlohmann::json::object();
  out["server"] = d::server(c.server);
  out["modules"] = d::modules(c.modules);
  out["resources"] = d::resources(c.resources);
  out["cache"] = d::cache(c.cache);
  out["storage"] = d::storage(c.storage);
  out["security"] = d::security(c.security);
  out["llm"] = d::llm(c.llm);
  out["bridge"] = d::bridge(c.bridge);
  out["logging"] = d::logging(c.logging);
  out["observability"] = d::observability(c.observability);
  out["compute"] = {{"backend", c.compute.backend}};
  out["tls"] = d::tls(c.tls);
  out["region"] = d::region(c.region);
  out["sharding"] = d::sharding(c.sharding);
  out["raft"] = d::raft(c.raft);
  out["replication"] = d::replication(c.replication);
  out["cdc"] = d::cdc(c.cdc);
  out["embedding"] = d::model_endpoint(c.embedding);
  out["chat_model"] = d::model_endpoint(c.chat_model);
  out["index_advisor"] = d::index_advisor(c.index_advisor);
  out["s3"] = d::s3(c.s3);
  out["rebalance"] = {{"auto", c.rebalance.auto_}, {"wait_for_nodes_secs", c.rebalance.wait_for_nodes_secs}};
  out["cache_snapshot"] = {{"interval_secs", c.cache_snapshot.interval_secs},
                           {"databases", c.cache_snapshot.databases},
                           {"keep", c.cache_snapshot.keep}};
  out["sync"] = d::sync(c.sync);
  out["cache_refresh"] = d::cache_refresh(c.cache_refresh);
  out["tracing"] = {{"otlp_endpoint", c.tracing.otlp_endpoint},
                    {"service_name", c.tracing.service_name},
                    {"export_interval_ms", c.tracing.export_interval_ms}};
  out["redaction"] = d::redaction(c.redaction);
  out["time_travel"] = {{"databases", c.time_travel.databases},
                        {"interval_s", c.time_travel.interval_s},
                        {"keep_s", c.time_travel.keep_s}};
  out["regions"] = d::regions(c.regions);
  out["placement"] = d::placement(c.placement);
  out["projections"] = d::projections(c.projections);
  return out;
}

}  // namespace quorvyn::config
