// Configuration sections 0 to 5: [server], [modules], [resources], [cache],
// [storage] and [security]. Every key's default is its member initializer, the
// one value used both by the built-in configuration and for a key a present
// section leaves out. Units are in the key names (_secs, _ms, _bytes, _mb).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorvyn::config {

// [server]: the native protocol listener and the node's identity.
struct ServerConfig {
  // A host that is not a loopback name or address makes the node network-reachable.
  std::string host = "127.0.0.1";
  std::uint16_t port = 8427;
  std::string protocol = "quorvyn";    // validation accepts only "quorvyn"
  std::string node_id = "local-node";  // unless [region] node_id is set
  std::string region_id = "local";     // unless [region] id is set
  std::uint64_t shutdown_grace_secs = 5;
  std::uint64_t max_connections = 128;
  std::uint64_t idle_in_transaction_timeout_secs = 60;
  std::uint64_t max_pending_writes_per_transaction = 50000;
  std::uint32_t rate_limit_per_sec = 0;  // per user; 0 = off
  std::uint32_t rate_limit_burst = 0;
  std::uint64_t query_sample_every = 0;  // 0 = off; 1 = every request

  bool operator==(const ServerConfig&) const = default;
};

// [modules]: which modules the engine constructs.
struct ModulesConfig {
  bool sql = true;
  bool document = false;
  bool cache = true;
  bool vector = false;
  bool graph = false;
  bool llm = true;
  bool cluster = false;  // raft requires it

  bool operator==(const ModulesConfig&) const = default;
};

// [resources]: process-wide limits. 0 means "no limit" only where noted.
struct ResourcesConfig {
  std::uint64_t max_memory_mb = 2048;
  std::uint64_t foreground_workers = 4;
  std::uint64_t background_workers = 2;
  std::uint64_t max_request_bytes = 4194304;
  std::uint64_t max_sql_rows = 100000;
  std::uint64_t max_document_limit = 10000;
  std::uint64_t max_vector_top_k = 1000;
  std::uint64_t max_graph_neighbors = 10000;
  std::uint64_t slow_query_ms = 500;                 // 0 = no slow-query warning
  std::uint64_t statement_timeout_ms = 0;            // 0 = no default deadline
  std::uint64_t max_statement_timeout_ms = 3600000;  // 0 = no cap
  std::uint64_t max_query_memory_mb = 0;             // 0 = no budget
  std::uint64_t max_query_cpu_ms = 0;                // 0 = no budget

  bool operator==(const ResourcesConfig&) const = default;
};

// [cache]: the key/value cache module and the query-result cache.
struct CacheConfig {
  bool enabled = true;
  std::uint64_t max_memory_mb = 256;  // 0 = no ceiling of its own
  // Held as text so that an unknown policy loads and validation names it.
  std::string eviction = "lru";
  bool sql_auto = false;
  std::uint64_t sql_ttl_ms = 5000;
  std::uint64_t hot_keys = 0;         // 0 = no tracking
  std::uint64_t expiry_sweep_ms = 0;  // 0 = no sweep

  bool operator==(const CacheConfig&) const = default;
};

// The storage format a [storage] section that names none uses.
std::string config_default_storage_engine();

// [storage]: the append-log storage engine.
struct StorageConfig {
  std::string data_dir = "./data";
  bool fsync = true;
  std::uint64_t segment_max_bytes = 67108864;
  std::optional<std::string> backup_dir;  // absent or blank: <data_dir>/backups
  std::optional<std::string> wal_archive_dir;
  std::optional<std::string> encryption_key_file;  // absent: not encrypted
  std::string engine = config_default_storage_engine();
  std::uint64_t max_index_memory_mb = 512;
  std::uint64_t index_cache_entries = 100000;
  std::uint32_t index_partition_count = 256;
  bool index_keys_off_heap = false;
  bool index_snapshot_enabled = false;
  std::uint64_t index_snapshot_interval_records = 100000;
  bool auto_compaction_enabled = false;
  std::uint64_t auto_compaction_interval_secs = 300;
  std::uint32_t auto_compaction_min_percent = 50;
  std::uint64_t auto_compaction_min_bytes = 268435456;
  std::uint64_t auto_compaction_budget_bytes = 67108864;
  bool allow_checksum_failures = false;
  bool allow_future_format_version = false;

  bool operator==(const StorageConfig&) const = default;
};

// [security.login_rate_limit]: throttling of failed logins.
struct LoginRateLimitConfig {
  bool enabled = true;
  std::uint32_t max_failures = 5;
  std::uint64_t window_secs = 60;
  std::uint64_t lockout_secs = 300;
  std::uint64_t user_backoff_cap_secs = 30;

  bool operator==(const LoginRateLimitConfig&) const = default;
};

// The published password of the built-in administrator. It protects nothing,
// which is why validation refuses it on a network-reachable bind.
inline constexpr const char* kConfigBuiltinAdminPassword = "plume";

// [security]: authentication.
struct SecurityConfig {
  std::string auth_mode = "password";
  bool dev_auth = false;  // accepts any user/secret as admin: loopback only
  bool allow_default_admin = false;
  std::string default_admin_user = "admin";
  // Never logged or printed; the redacted dump replaces it.
  std::string default_admin_password = kConfigBuiltinAdminPassword;
  LoginRateLimitConfig login_rate_limit;

  bool operator==(const SecurityConfig&) const = default;
};

// Per-section defaults the loader also uses for keys a present section omits.
ServerConfig config_server_defaults();
StorageConfig config_storage_defaults();
SecurityConfig config_security_defaults();

}  // namespace quorvyn::config
