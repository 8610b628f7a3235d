#include <gtest/gtest.h>

#include <concepts>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "config/config_fields.h"
#include "config/config_json.h"
#include "config/config_load.h"
#include "config/config_toml_writer.h"
#include "config/toml_adapter.h"

namespace quorvyn::config {
namespace {

using nlohmann::json;

TEST(ConfigJson, BuiltInConfiguration) {
  const json j = config_to_json(config_default());
  ASSERT_TRUE(j.is_object());
  EXPECT_EQ(j.size(), 31u);
  for (std::string_view name : kConfigSectionNames) EXPECT_TRUE(j.contains(name)) << name;

  const json& storage = j["storage"];
  EXPECT_FALSE(storage.contains("backup_dir"));
  EXPECT_FALSE(storage.contains("wal_archive_dir"));
  EXPECT_FALSE(storage.contains("encryption_key_file"));
  EXPECT_EQ(storage.size(), 17u);
  EXPECT_FALSE(j["logging"].contains("log_dir"));
  EXPECT_FALSE(j["raft"].contains("state_file"));
  EXPECT_FALSE(j["raft"].contains("join"));
  EXPECT_EQ(j["raft"]["peers"], json::array());

  const json& region = j["region"];
  EXPECT_TRUE(region["id"].is_null());
  EXPECT_TRUE(region["node_id"].is_null());
  EXPECT_TRUE(region["service_user"].is_null());
  EXPECT_TRUE(region["service_password_env"].is_null());
  EXPECT_EQ(region["max_hops"], 4);
  EXPECT_EQ(region.size(), 5u);

  EXPECT_EQ(j["server"]["port"], 8427);
  EXPECT_EQ(j["bridge"]["port"], 8428);
  EXPECT_EQ(j["observability"]["port"], 8429);
  EXPECT_EQ(j["server"].size(), 12u);
  EXPECT_EQ(j["logging"]["level"], "info");
  EXPECT_EQ(j["logging"]["format"], "text");
  EXPECT_EQ(j["logging"]["to_stderr"], true);
  EXPECT_EQ(j["observability"]["metrics"], "loopback");
  EXPECT_EQ(j["sharding"]["placement"], "modulo");
  EXPECT_EQ(j["security"]["login_rate_limit"]["lockout_secs"], 300);
  EXPECT_EQ(j["bridge"]["tls"]["enabled"], false);
  EXPECT_EQ(j["logging"]["audit"]["file_name"], "audit.log");
  EXPECT_EQ(j["replication"]["retention"]["max_age_secs"], 604800);
  EXPECT_EQ(j["rebalance"]["auto"], false);
  EXPECT_EQ(j["cache_snapshot"]["databases"], json::array({"main"}));

  for (const char* empty_list : {"sync", "cache_refresh", "redaction"}) {
    EXPECT_EQ(j[empty_list], json::array()) << empty_list;
  }
  EXPECT_EQ(j["sharding"]["nodes"], json::array());
  EXPECT_EQ(j["s3"]["keys"], json::array());
  EXPECT_EQ(j["bridge"]["allowed_origins"], json::array());
  for (const char* empty_map : {"regions", "placement", "projections"}) {
    EXPECT_EQ(j[empty_map], json::object()) << empty_map;
  }
}

// The whole form of the built-in configuration, member by member.
TEST(ConfigJson, BuiltInConfigurationGolden) {
  const json expected = json::parse(R"({
    "server": {"host": "127.0.0.1", "port": 8427, "protocol": "quorvyn", "node_id": "local-node",
               "region_id": "local", "shutdown_grace_secs": 5, "max_connections": 128,
               "idle_in_transaction_timeout_secs": 60, "max_pending_writes_per_transaction": 50000,
               "rate_limit_per_sec": 0, "rate_limit_burst": 0, "query_sample_every": 0},
    "modules": {"sql": true, "document": false, "cache": true, "vector": false, "graph": false, "llm": true,
                "cluster": false},
    "resources": {"max_memory_mb": 2048, "foreground_workers": 4, "background_workers": 2,
                  "max_request_bytes": 4194304, "max_sql_rows": 100000, "max_document_limit": 10000,
                  "max_vector_top_k": 1000, "max_graph_neighbors": 10000, "slow_query_ms": 500,
                  "statement_timeout_ms": 0, "max_statement_timeout_ms": 3600000, "max_query_memory_mb": 0,
                  "max_query_cpu_ms": 0},
    "cache": {"enabled": true, "max_memory_mb": 256, "eviction": "lru", "sql_auto": false, "sql_ttl_ms": 5000,
              "hot_keys": 0, "expiry_sweep_ms": 0},
    "storage": {"data_dir": "./data", "fsync": true, "segment_max_bytes": 67108864, "engine": "append-log-v1",
                "max_index_memory_mb": 512, "index_cache_entries": 100000, "index_partition_count": 256,
                "index_keys_off_heap": false, "index_snapshot_enabled": false,
                "index_snapshot_interval_records": 100000, "auto_compaction_enabled": false,
                "auto_compaction_interval_secs": 300, "auto_compaction_min_percent": 50,
                "auto_compaction_min_bytes": 268435456, "auto_compaction_budget_bytes": 67108864,
                "allow_checksum_failures": false, "allow_future_format_version": false},
    "security": {"auth_mode": "password", "dev_auth": false, "allow_default_admin": false,
                 "default_admin_user": "admin", "default_admin_password": "plume",
                 "login_rate_limit": {"enabled": true, "max_failures": 5, "window_secs": 60, "lockout_secs": 300,
                                      "user_backoff_cap_secs": 30}},
    "llm": {"toon_enabled": true, "redact_sensitive_by_default": true, "max_export_rows": 1000},
    "bridge": {"enabled": false, "host": "127.0.0.1", "port": 8428, "session_ttl_minutes": 60,
               "bind_session_to_ip": false, "tls": {"enabled": false, "cert_file": "", "key_file": ""},
               "allowed_origins": []},
    "logging": {"level": "info", "to_stderr": true, "to_file": true, "file_name": "quorvyn.log", "format": "text",
                "max_file_bytes": 10485760, "max_files": 5, "request_log": false,
                "audit": {"enabled": false, "file_name": "audit.log"}},
    "observability": {"enabled": true, "host": "127.0.0.1", "port": 8429, "metrics": "loopback"},
    "compute": {"backend": "auto"},
    "tls": {"enabled": false, "cert_file": "", "key_file": "", "ca_file": "", "require_client_cert": false},
    "region": {"id": null, "node_id": null, "service_user": null, "service_password_env": null, "max_hops": 4},
    "sharding": {"enabled": false, "shards": 0, "nodes": [], "placement": "modulo"},
    "raft": {"enabled": false, "tick_ms": 50, "replicate_writes": false, "linearizable_reads": false,
             "forward_writes": false, "pre_vote": false, "snapshot_threshold_entries": 0, "peer_tls": false,
             "peer_ca_file": "", "peer_server_name": "", "peer_cert_file": "", "peer_key_file": "", "peers": []},
    "replication": {"retention": {"enabled": true, "max_events": 250000, "max_age_secs": 604800,
                                  "interval_secs": 60}},
    "cdc": {"webhook_url": "", "database": "", "consumer": "webhook", "poll_ms": 1000, "batch": 256},
    "embedding": {"url": "", "model": "", "api_key_env": "", "timeout_ms": 30000},
    "chat_model": {"url": "", "model": "", "api_key_env": "", "timeout_ms": 30000},
    "index_advisor": {"auto_apply": false, "databases": [], "min_scans": 100, "max_per_run": 3,
                      "every_ms": 3600000},
    "s3": {"enabled": false, "keys": []},
    "rebalance": {"auto": false, "wait_for_nodes_secs": 300},
    "cache_snapshot": {"interval_secs": 0, "databases": ["main"], "keep": 5},
    "sync": [],
    "cache_refresh": [],
    "tracing": {"otlp_endpoint": "", "service_name": "quorvyndb", "export_interval_ms": 2000},
    "redaction": [],
    "time_travel": {"databases": [], "interval_s": 3600, "keep_s": 86400},
    "regions": {},
    "placement": {},
    "projections": {}
  })");
  const json actual = config_to_json(config_default());
  EXPECT_EQ(actual, expected) << actual.dump(1);
}

TEST(ConfigJson, MembersIterateInByteOrder) {
  const json j = config_to_json(config_default());
  std::string previous;
  for (const auto& [key, value] : j.items()) {
    EXPECT_LT(previous, key);
    previous = key;
  }
  EXPECT_EQ(j.begin().key(), "bridge");
  EXPECT_EQ(j.dump().find("\"cache\":"), j.dump().find("\"cache"));  // cache before cache_refresh
}

TEST(ConfigJson, OptionalMembersAppearWhenSet) {
  Config c = config_default();
  c.storage.backup_dir = "";
  c.logging.log_dir = "/var/log/q";
  c.raft.state_file = "rs.json";
  c.raft.join = {"a:1"};
  c.region.id = "eu";
  const json j = config_to_json(c);
  EXPECT_EQ(j["storage"]["backup_dir"], "");
  EXPECT_EQ(j["logging"]["log_dir"], "/var/log/q");
  EXPECT_EQ(j["raft"]["state_file"], "rs.json");
  EXPECT_EQ(j["raft"]["join"], json::array({"a:1"}));
  EXPECT_EQ(j["region"]["id"], "eu");
  // Clearing removes the member rather than writing null.
  c.storage.backup_dir.reset();
  EXPECT_FALSE(config_to_json(c)["storage"].contains("backup_dir"));
}

TEST(ConfigJson, Entries) {
  Config c = config_default();
  c.raft.peers = {{"n1", "h:1", RaftPeerRole::Learner}};
  c.sharding.nodes = {{"s1", "h:2"}};
  c.s3.keys = {S3AccessKey{.access_key_id = "AK", .secret_env = "S3_SECRET"}};
  c.sync = {SyncRule{.name = "r"}};
  c.cache_refresh = {CacheRefreshRule{.name = "c"}};
  c.redaction = {RedactionRule{"sql", "users", {"ssn"}}};
  c.regions["us"] = RegionEndpoint{.endpoint = "us:1"};
  c.regions["eu"] = RegionEndpoint{
      .endpoint = "eu:1", .role = RegionRole::Replica, .tls = true, .server_name = "eu.example", .ca_file = "ca.pem"};
  c.placement["sql"] = ModulePlacementConfig{.replicas = {"eu"}, .mode = PlacementMode::LocalRead};
  c.projections["p"] = ProjectionConfig{
      .source_region = "local", .source_model = "sql", .target_region = "eu", .target_model = "document"};
  const json j = config_to_json(c);

  EXPECT_EQ(j["raft"]["peers"], json::parse(R"([{"id":"n1","address":"h:1","role":"learner"}])"));
  EXPECT_EQ(j["sharding"]["nodes"], json::parse(R"([{"id":"s1","address":"h:2"}])"));
  EXPECT_EQ(j["s3"]["keys"],
            json::parse(R"([{"access_key_id":"AK","secret_env":"S3_SECRET","roles":["app"],"database":"main"}])"));
  EXPECT_EQ(j["sync"][0]["node_label"], "Document");
  EXPECT_EQ(j["sync"][0].size(), 11u);
  EXPECT_EQ(j["cache_refresh"][0]["namespace"], "refresh");
  EXPECT_EQ(j["redaction"], json::parse(R"([{"model":"sql","source":"users","fields":["ssn"]}])"));
  EXPECT_EQ(j["regions"]["us"], json::parse(R"({"endpoint":"us:1","role":"primary","tls":false})"));
  EXPECT_EQ(j["regions"]["eu"], json::parse(R"({"endpoint":"eu:1","role":"replica","tls":true,
                                                "server_name":"eu.example","ca_file":"ca.pem"})"));
  EXPECT_EQ(j["placement"]["sql"], json::parse(R"({"primary_region":null,"replicas":["eu"],"consistency":null,
                                                  "mode":"local-read","replicate":null,"enabled":null})"));
  EXPECT_EQ(j["projections"]["p"], json::parse(R"({"source_region":"local","source_model":"sql",
      "source_table":null,"target_region":"eu","target_model":"document","target_collection":null,
      "refresh":"async","fields":[]})"));
}

TEST(ConfigJson, EqualConfigurationsGiveEqualObjects) {
  Config a = config_default();
  Config b = config_default();
  EXPECT_EQ(config_to_json(a), config_to_json(b));
  b.server.rate_limit_per_sec = 10;
  EXPECT_NE(config_to_json(a), config_to_json(b));
  EXPECT_EQ(config_to_json(b)["server"]["rate_limit_per_sec"], 10);
  // The form is unredacted: it holds the configured password (it never leaves memory).
  EXPECT_EQ(config_to_json(a)["security"]["default_admin_password"], "plume");
  // Large unsigned values keep their exact value.
  a.resources.max_request_bytes = 18446744073709551615ull;
  EXPECT_EQ(config_to_json(a)["resources"]["max_request_bytes"].get<std::uint64_t>(), 18446744073709551615ull);
}

// Gives every key of a record a value other than its default, so that a key
// missing from the reader, the writer or the JSON form shows as a difference.
struct Perturb {
  std::string key_path;

  template <typename T>
  void operator()(const char* key, T& value, FieldFlag = FieldFlag::None) {
    Perturb inner{key_path + "." + key};
    inner.change(value);
  }

  void change(std::string& v) { v = "v" + key_path; }
  void change(bool& v) { v = !v; }
  template <std::integral I>
  void change(I& v) {
    v = static_cast<I>(v + 1);
  }
  void change(std::vector<std::string>& v) { v.push_back("e" + key_path); }
  template <typename E>
  requires std::is_enum_v<E>
  void change(E& v) { v = static_cast<E>(static_cast<int>(v) == 0 ? 1 : 0); }
  template <typename T>
  void change(std::optional<T>& v) {
    v.emplace();
    change(*v);
  }
  template <ConfigRecord R>
  void change(R& r) {
    config_visit_fields(r, *this);
  }
  template <ConfigRecord R>
  void change(std::vector<R>& rs) {
    rs.emplace_back();
    change(rs.back());
  }
  template <ConfigRecord R>
  void change(std::map<std::string, R>& m) {
    change(m["entry"]);
  }
};

std::set<std::string> leaf_paths(const json& j, const std::string& prefix = "") {
  std::set<std::string> out;
  if (j.is_object() && !j.empty()) {
    for (const auto& [k, v] : j.items()) out.merge(leaf_paths(v, prefix.empty() ? k : prefix + "." + k));
  } else if (j.is_array() && !j.empty() && j[0].is_object()) {
    out.merge(leaf_paths(j[0], prefix + "[]"));
  } else {
    out.insert(prefix);
  }
  return out;
}

// The TOML reader and writer and the JSON form all follow the same key lists:
// a configuration with every key changed from its default writes, reads back
// and gives the same JSON, and that JSON has every key of every record.
TEST(ConfigJson, EveryKeyOfEveryRecordSurvivesWriteAndRead) {
  Config changed = config_default();
  config_visit_sections(changed, [](const char* name, auto& section) { Perturb{name}.change(section); });

  auto text = config_serialize_toml(changed);
  ASSERT_TRUE(text.has_value()) << text.error().to_string();
  auto root = toml_adapter_parse(*text);
  ASSERT_TRUE(root.has_value()) << root.error().message;
  auto back = config_deserialize(std::move(*root));
  ASSERT_TRUE(back.has_value()) << back.error().message;
  EXPECT_EQ(config_to_json(*back), config_to_json(changed));

  std::size_t keys = 0;
  const auto paths = leaf_paths(config_to_json(changed));
  for (const auto& path : paths) {
    const auto last = path.substr(path.rfind('.') + 1);
    EXPECT_NE(text->find(last), std::string::npos) << path;
    ++keys;
  }
  EXPECT_GT(keys, 200u);
}

}  // namespace
}  // namespace quorvyn::config
