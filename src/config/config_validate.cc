#include "config/config_validate.h"

#include <array>
#include <cstdio>

#include <fmt/format.h>

#include "config/config_queries.h"
#include "config/config_text.h"
#include "config/config_validate_cluster.h"

namespace quorvyn::config {
namespace config_validate_detail {

constexpr std::string_view kProtocolWord = "quorvyn";
constexpr std::array<std::string_view, 6> kEvictionPolicies = {"none", "lru", "lfu", "fifo", "ttl", "random"};
constexpr std::uint64_t kMaxHotKeys = 100000;
constexpr std::uint64_t kMinExpirySweepMs = 1000;
constexpr std::uint64_t kSegmentFloorBytes = 65536;
constexpr std::uint64_t kSegmentWarnBytes = 4194304;

// An outbound endpoint rule shared by [embedding] and [chat_model]: an http or
// https URL (a remote model server must be reachable over TLS) and a model.
template <typename Section>
std::optional<std::string> check_model_endpoint(const Section& s, std::string_view section) {
  if (s.url.empty()) return std::nullopt;
  if (!config_is_http_or_https_url(s.url)) {
    return fmt::format("[{}] url is an http:// endpoint (a local or in-network model server)", section);
  }
  if (s.model.empty()) return fmt::format("[{}] needs `model`", section);
  return std::nullopt;
}

std::optional<std::string> check_server(const ServerConfig& server) {
  if (server.protocol != kProtocolWord) {
    return fmt::format("protocol must be `{}`, got `{}`", kProtocolWord, server.protocol);
  }
  if (server.idle_in_transaction_timeout_secs == 0) {
    return "server.idle_in_transaction_timeout_secs must be at least 1: it is the time bound on an abandoned "
           "session transaction, which pins undo pre-images for as long as it is open, and zero bounds nothing";
  }
  if (server.max_pending_writes_per_transaction == 0) {
    return "server.max_pending_writes_per_transaction must be at least 1: zero would abort every transaction on "
           "its first write, and it is the size bound on a transaction's non-durable write buffer";
  }
  return std::nullopt;
}

// Steps 1 to 18 in order.
std::optional<std::string> check_sections(const Config& c) {
  if (auto m = check_server(c.server)) return m;
  if (auto m = config_check_embedding(c.embedding)) return m;
  if (auto m = pipeline_is_plain_http_url(c.chat_model)) return m;
  if (auto m = config_check_index_advisor(c.index_advisor)) return m;
  if (auto m = config_check_s3_keys(c.s3)) return m;
  if (auto m = config_check_statement_timeouts(c.resources)) return m;
  if (auto m = config_check_cache(c.cache)) return m;
  if (auto m = config_check_cdc(c.cdc)) return m;
  if (auto m = config_check_tracing(c.tracing)) return m;
  if (auto m = config_check_time_travel(c.time_travel)) return m;
  for (const SyncRule& rule : c.sync) {
    if (auto m = config_check_sync_rule(rule)) return m;
  }
  for (const CacheRefreshRule& rule : c.cache_refresh) {
    if (auto m = config_check_cache_refresh_rule(rule)) return m;
  }
  if (auto m = config_check_llm(c.llm)) return m;
  if (config_is_blank(c.storage.data_dir)) return "storage.data_dir must not be empty";
  if (auto m = config_check_storage(c.storage)) return m;
  if (auto m = config_check_tls(c.tls)) return m;
  return std::nullopt;
}

// Steps 19 to 25 in order.
std::optional<std::string> check_cluster(const Config& c) {
  if (auto m = config_check_sharding(c.sharding)) return m;
  if (auto m = config_check_raft(c.raft, config_effective_node_id(c))) return m;
  if (auto m = config_check_raft_cluster_module(c)) return m;
  if (auto m = config_check_bridge_origins(c.bridge)) return m;
  if (auto m = config_check_observability(c.observability)) return m;
  if (auto m = config_check_compute(c.compute)) return m;
  if (auto m = config_check_replication_retention(c.replication.retention)) return m;
  return std::nullopt;
}

}  // namespace config_validate_detail

base::EngineError config_validation_error(std::string_view message) {
  return base::EngineError::config(std::string(message));
}

base::Status config_validate(const Config& config) {
  if (auto m = config_validate_detail::check_sections(config)) return base::fail(config_validation_error(*m));
  if (auto m = config_validate_detail::check_cluster(config)) return base::fail(config_validation_error(*m));
  if (auto s = config_check_security(config); !s) return s;
  return config_check_topology(config);
}

std::optional<std::string> config_check_embedding(const EmbeddingConfig& embedding) {
  return config_validate_detail::check_model_endpoint(embedding, "embedding");
}

std::optional<std::string> pipeline_is_plain_http_url(const ChatModelConfig& chat_model) {
  return config_validate_detail::check_model_endpoint(chat_model, "chat_model");
}

std::optional<std::string> config_check_index_advisor(const IndexAdvisorConfig& advisor) {
  if (advisor.auto_apply && advisor.databases.empty()) return "[index_advisor] auto_apply names its `databases`";
  if (advisor.every_ms < 1000) return "[index_advisor] every_ms is at least 1000";
  if (advisor.min_scans == 0) return "[index_advisor] min_scans is at least 1";
  return std::nullopt;
}

std::optional<std::string> config_check_s3_keys(const S3Config& s3) {
  for (const S3AccessKey& key : s3.keys) {
    if (key.access_key_id.empty() || key.secret_env.empty()) {
      return "[[s3.keys]] needs `access_key_id` and `secret_env`";
    }
  }
  return std::nullopt;
}

std::optional<std::string> config_check_statement_timeouts(const ResourcesConfig& r) {
  if (r.foreground_workers == 0) {
    return "[resources] foreground_workers must be >= 1: it bounds concurrent request executions, and a bound of "
           "zero would admit nothing";
  }
  if (r.background_workers == 0) {
    return "[resources] background_workers must be >= 1: it bounds concurrent background passes, and a bound of "
           "zero would run none";
  }
  if (r.max_memory_mb == 0) {
    return "[resources] max_memory_mb must be >= 1: it is a process memory ceiling, and a ceiling of zero would "
           "refuse every request";
  }
  // Zero in either key means "no limit" and never conflicts.
  if (r.statement_timeout_ms != 0 && r.max_statement_timeout_ms != 0 &&
      r.statement_timeout_ms > r.max_statement_timeout_ms) {
    return fmt::format(
        "[resources] statement_timeout_ms ({}) is above max_statement_timeout_ms ({}): a client that names no "
        "deadline would then get more time than one that asks for it",
        r.statement_timeout_ms, r.max_statement_timeout_ms);
  }
  return std::nullopt;
}

std::optional<std::string> config_check_cache(const CacheConfig& cache) {
  namespace d = config_validate_detail;
  bool known = false;
  for (std::string_view p : d::kEvictionPolicies) known = known || cache.eviction == p;
  if (!known) {
    return fmt::format("[cache] eviction = \"{}\" is not a known policy (expected one of: {})", cache.eviction,
                       fmt::join(d::kEvictionPolicies, ", "));
  }
  if (cache.sql_auto && cache.sql_ttl_ms == 0) {
    return "[cache] sql_auto = true requires sql_ttl_ms >= 1: a zero TTL installs every cached result already "
           "expired, so the cache would write on every read and never answer one. Set a freshness window, or leave "
           "sql_auto = false.";
  }
  if (cache.hot_keys > d::kMaxHotKeys) {
    return fmt::format("[cache] hot_keys = {} exceeds the maximum of {}", cache.hot_keys, d::kMaxHotKeys);
  }
  if (cache.expiry_sweep_ms >= 1 && cache.expiry_sweep_ms < d::kMinExpirySweepMs) {
    return fmt::format(
        "[cache] expiry_sweep_ms = {} is below the minimum of {}; each sweep walks the cache's keys, so set 0 to "
        "turn it off or at least {}",
        cache.expiry_sweep_ms, d::kMinExpirySweepMs, d::kMinExpirySweepMs);
  }
  return std::nullopt;
}

std::optional<std::string> config_check_cdc(const CdcConfig& cdc) {
  if (!cdc.webhook_url.empty() && !config_is_http_or_https_url(cdc.webhook_url)) {
    return fmt::format("[cdc] webhook_url `{}` must be an http:// URL; terminate TLS in front of the receiver",
                       cdc.webhook_url);
  }
  if (cdc.consumer.empty()) return "[cdc] consumer must not be empty";
  if (cdc.batch == 0) return "[cdc] batch must be at least 1";
  return std::nullopt;
}

std::optional<std::string> config_check_tracing(const TracingConfig& tracing) {
  if (!tracing.otlp_endpoint.empty() && !config_is_http_or_https_url(tracing.otlp_endpoint)) {
    return fmt::format("[tracing] otlp_endpoint `{}` must be an http:// URL", tracing.otlp_endpoint);
  }
  return std::nullopt;
}

std::optional<std::string> config_check_time_travel(const TimeTravelConfig& tt) {
  if (!tt.databases.empty() && (tt.interval_s < 60 || tt.keep_s < tt.interval_s)) {
    return "[time_travel] needs interval_s >= 60 and keep_s >= interval_s";
  }
  return std::nullopt;
}

std::optional<std::string> config_check_sync_rule(const SyncRule& rule) {
  if (rule.name.empty() || rule.source_collection.empty() == rule.source_table.empty()) {
    return "[[sync]] needs `name` and exactly one of `source_collection` and `source_table`";
  }
  if (!rule.target_vector.empty() && rule.text_field.empty()) {
    return fmt::format("[[sync]] `{}`: a vector target needs `text_field`, the text to embed", rule.name);
  }
  if (rule.target_vector.empty() && rule.target_graph.empty()) {
    return fmt::format("[[sync]] `{}` has no target: set `target_vector` and/or `target_graph`", rule.name);
  }
  return std::nullopt;
}

std::optional<std::string> config_check_cache_refresh_rule(const CacheRefreshRule& rule) {
  if (rule.name.empty() || rule.key.empty() || rule.sql.empty()) {
    return "[[cache_refresh]] needs `name`, `key` and `sql`";
  }
  if (rule.every_ms < 10) return fmt::format("[[cache_refresh]] `{}`: every_ms is at least 10", rule.name);
  return std::nullopt;
}

std::optional<std::string> config_check_llm(const LlmConfig& llm) {
  if (llm.max_export_rows == 0) {
    return "[llm] max_export_rows must be >= 1: at 0 every TOON export returns no rows and reports itself "
           "truncated. There is no 'unlimited' value; set the cap you want.";
  }
  return std::nullopt;
}

std::optional<std::string> config_check_storage(const StorageConfig& s) {
  namespace d = config_validate_detail;
  if (s.engine != "append-log-v1" && s.engine != "append-log-v2") {
    return fmt::format("storage.engine `{}` is not recognized (expected `{}` or `{}`)", s.engine, "append-log-v1",
                       "append-log-v2");
  }
  if (s.segment_max_bytes < d::kSegmentFloorBytes) {
    return fmt::format(
        "storage.segment_max_bytes ({} bytes) is below the sane floor of {} bytes ({} KiB): segments this small "
        "make the append-log roll (and rewrite its whole manifest) so often that the write path degrades toward "
        "O(n^2) with store size instead of staying flat",
        s.segment_max_bytes, d::kSegmentFloorBytes, d::kSegmentFloorBytes / 1024);
  }
  if (s.auto_compaction_min_percent > 100) {
    return fmt::format("storage.auto_compaction_min_percent ({}) is a percentage and cannot exceed 100",
                       s.auto_compaction_min_percent);
  }
  if (s.auto_compaction_enabled && s.auto_compaction_interval_secs == 0) {
    return "storage.auto_compaction_interval_secs must be at least 1 when                  auto_compaction_enabled "
           "is set: a zero interval is a spin, not a schedule";
  }
  if (s.auto_compaction_enabled && s.auto_compaction_budget_bytes == 0) {
    return "storage.auto_compaction_budget_bytes must be positive when                  auto_compaction_enabled "
           "is set: it is the bound on how long one pass                  holds the engine lock, and zero bounds "
           "nothing";
  }
  if (s.segment_max_bytes < d::kSegmentWarnBytes) {
    // A failed write of the warning is ignored: it never refuses anything.
    const std::string warning = fmt::format(
        "[storage] segment_max_bytes = {} bytes is well below the {} MiB default; frequent segment rolls each "
        "rewrite the (ever-growing) manifest, so put latency will degrade as the store grows -- confirm this "
        "is intentional\n",
        s.segment_max_bytes, 64);
    std::fwrite(warning.data(), 1, warning.size(), stderr);
  }
  return std::nullopt;
}

std::optional<std::string> config_check_tls(const TlsConfig& tls) {
  if (!tls.enabled) return std::nullopt;
  if (config_is_blank(tls.cert_file) || config_is_blank(tls.key_file)) {
    return "tls.enabled = true requires both cert_file and key_file";
  }
  if (tls.require_client_cert && config_is_blank(tls.ca_file)) return "tls.require_client_cert = true requires ca_file";
  return std::nullopt;
}

}  // namespace quorvyn::config
