#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/config_validate.h"
#include "config/config_validate_cluster.h"

namespace quorvyn::config {
namespace {

using Mutate = std::function<void(Config&)>;

// The message config_validate reports for a default config changed by `mutate`,
// or "" when it passes.
std::string refusal(const Mutate& mutate) {
  Config c = config_default();
  mutate(c);
  const base::Status s = config_validate(c);
  if (s) return "";
  EXPECT_EQ(s.error().kind(), base::EngineError::Kind::Config);
  return s.error().message();
}

// A raft group of three voters that includes this node ("local-node").
void valid_raft(Config& c) {
  c.modules.cluster = true;
  c.raft.enabled = true;
  c.raft.peers = {{"local-node", "127.0.0.1:8427", RaftPeerRole::Voter},
                  {"n2", "10.0.0.2:8427", RaftPeerRole::Voter},
                  {"n3", "10.0.0.3:8427", RaftPeerRole::Voter}};
}

SyncRule sync_rule() {
  SyncRule r;
  r.name = "docs";
  r.source_collection = "articles";
  r.target_graph = "g";
  return r;
}

CacheRefreshRule refresh_rule() {
  CacheRefreshRule r;
  r.name = "top";
  r.key = "k";
  r.sql = "SELECT 1";
  return r;
}

struct RuleCase {
  const char* name;
  Mutate mutate;
  std::string message;
};

// Every rule, in validation order, with its exact message.
const std::vector<RuleCase>& rule_cases() {
  static const std::vector<RuleCase> cases = {
      // 1-3 [server]
      {"protocol", [](Config& c) { c.server.protocol = "QUORVYN"; }, "protocol must be `quorvyn`, got `QUORVYN`"},
      {"idle_txn_timeout", [](Config& c) { c.server.idle_in_transaction_timeout_secs = 0; },
       "server.idle_in_transaction_timeout_secs must be at least 1: it is the time bound on an abandoned session "
       "transaction, which pins undo pre-images for as long as it is open, and zero bounds nothing"},
      {"pending_writes", [](Config& c) { c.server.max_pending_writes_per_transaction = 0; },
       "server.max_pending_writes_per_transaction must be at least 1: zero would abort every transaction on its "
       "first write, and it is the size bound on a transaction's non-durable write buffer"},
      // 4 [embedding]
      {"embedding_url", [](Config& c) { c.embedding.url = "ftp://m"; },
       "[embedding] url is an http:// endpoint (a local or in-network model server)"},
      {"embedding_model", [](Config& c) { c.embedding.url = "http://m:1"; }, "[embedding] needs `model`"},
      // 5 [chat_model]
      {"chat_url", [](Config& c) { c.chat_model.url = "HTTP://m"; },
       "[chat_model] url is an http:// endpoint (a local or in-network model server)"},
      {"chat_model", [](Config& c) { c.chat_model.url = "https://m"; }, "[chat_model] needs `model`"},
      // 6 [index_advisor]
      {"advisor_databases", [](Config& c) { c.index_advisor.auto_apply = true; },
       "[index_advisor] auto_apply names its `databases`"},
      {"advisor_every", [](Config& c) { c.index_advisor.every_ms = 999; }, "[index_advisor] every_ms is at least 1000"},
      {"advisor_min_scans", [](Config& c) { c.index_advisor.min_scans = 0; },
       "[index_advisor] min_scans is at least 1"},
      // 7 [[s3.keys]], also while the gateway is off
      {"s3_key", [](Config& c) { c.s3.keys.push_back(S3AccessKey{.access_key_id = "AK"}); },
       "[[s3.keys]] needs `access_key_id` and `secret_env`"},
      // 8 [resources]
      {"foreground_workers", [](Config& c) { c.resources.foreground_workers = 0; },
       "[resources] foreground_workers must be >= 1: it bounds concurrent request executions, and a bound of zero "
       "would admit nothing"},
      {"background_workers", [](Config& c) { c.resources.background_workers = 0; },
       "[resources] background_workers must be >= 1: it bounds concurrent background passes, and a bound of zero "
       "would run none"},
      {"max_memory", [](Config& c) { c.resources.max_memory_mb = 0; },
       "[resources] max_memory_mb must be >= 1: it is a process memory ceiling, and a ceiling of zero would refuse "
       "every request"},
      {"statement_timeout",
       [](Config& c) {
         c.resources.statement_timeout_ms = 5000;
         c.resources.max_statement_timeout_ms = 4000;
       },
       "[resources] statement_timeout_ms (5000) is above max_statement_timeout_ms (4000): a client that names no "
       "deadline would then get more time than one that asks for it"},
      // 9 [cache]
      {"eviction", [](Config& c) { c.cache.eviction = "LRU"; },
       "[cache] eviction = \"LRU\" is not a known policy (expected one of: none, lru, lfu, fifo, ttl, random)"},
      {"sql_auto",
       [](Config& c) {
         c.cache.sql_auto = true;
         c.cache.sql_ttl_ms = 0;
       },
       "[cache] sql_auto = true requires sql_ttl_ms >= 1: a zero TTL installs every cached result already expired, "
       "so the cache would write on every read and never answer one. Set a freshness window, or leave sql_auto = "
       "false."},
      {"hot_keys", [](Config& c) { c.cache.hot_keys = 100001; },
       "[cache] hot_keys = 100001 exceeds the maximum of 100000"},
      {"expiry_sweep", [](Config& c) { c.cache.expiry_sweep_ms = 999; },
       "[cache] expiry_sweep_ms = 999 is below the minimum of 1000; each sweep walks the cache's keys, so set 0 to "
       "turn it off or at least 1000"},
      // 10 [cdc]
      {"cdc_url", [](Config& c) { c.cdc.webhook_url = "hook.example/x"; },
       "[cdc] webhook_url `hook.example/x` must be an http:// URL; terminate TLS in front of the receiver"},
      {"cdc_consumer", [](Config& c) { c.cdc.consumer = ""; }, "[cdc] consumer must not be empty"},
      {"cdc_batch", [](Config& c) { c.cdc.batch = 0; }, "[cdc] batch must be at least 1"},
      // 11 [tracing]
      {"tracing", [](Config& c) { c.tracing.otlp_endpoint = "grpc://otel:4317"; },
       "[tracing] otlp_endpoint `grpc://otel:4317` must be an http:// URL"},
      // 12 [time_travel]
      {"time_travel_interval",
       [](Config& c) {
         c.time_travel.databases = {"main"};
         c.time_travel.interval_s = 59;
         c.time_travel.keep_s = 600;
       },
       "[time_travel] needs interval_s >= 60 and keep_s >= interval_s"},
      {"time_travel_keep",
       [](Config& c) {
         c.time_travel.databases = {"main"};
         c.time_travel.keep_s = 3599;
       },
       "[time_travel] needs interval_s >= 60 and keep_s >= interval_s"},
      // 13 [[sync]]
      {"sync_name", [](Config& c) { c.sync = {sync_rule()}, c.sync[0].name = ""; },
       "[[sync]] needs `name` and exactly one of `source_collection` and `source_table`"},
      {"sync_two_sources", [](Config& c) { c.sync = {sync_rule()}, c.sync[0].source_table = "t"; },
       "[[sync]] needs `name` and exactly one of `source_collection` and `source_table`"},
      {"sync_no_source", [](Config& c) { c.sync = {sync_rule()}, c.sync[0].source_collection = ""; },
       "[[sync]] needs `name` and exactly one of `source_collection` and `source_table`"},
      {"sync_text_field", [](Config& c) { c.sync = {sync_rule()}, c.sync[0].target_vector = "v"; },
       "[[sync]] `docs`: a vector target needs `text_field`, the text to embed"},
      {"sync_target", [](Config& c) { c.sync = {sync_rule()}, c.sync[0].target_graph = ""; },
       "[[sync]] `docs` has no target: set `target_vector` and/or `target_graph`"},
      // 14 [[cache_refresh]]
      {"refresh_fields", [](Config& c) { c.cache_refresh = {refresh_rule()}, c.cache_refresh[0].sql = ""; },
       "[[cache_refresh]] needs `name`, `key` and `sql`"},
      {"refresh_every", [](Config& c) { c.cache_refresh = {refresh_rule()}, c.cache_refresh[0].every_ms = 9; },
       "[[cache_refresh]] `top`: every_ms is at least 10"},
      // 15 [llm]
      {"llm_rows", [](Config& c) { c.llm.max_export_rows = 0; },
       "[llm] max_export_rows must be >= 1: at 0 every TOON export returns no rows and reports itself truncated. "
       "There is no 'unlimited' value; set the cap you want."},
      // 16-17 [storage]
      {"data_dir", [](Config& c) { c.storage.data_dir = "   "; }, "storage.data_dir must not be empty"},
      {"engine", [](Config& c) { c.storage.engine = "append-log-v3"; },
       "storage.engine `append-log-v3` is not recognized (expected `append-log-v1` or `append-log-v2`)"},
      {"segment_floor", [](Config& c) { c.storage.segment_max_bytes = 65535; },
       "storage.segment_max_bytes (65535 bytes) is below the sane floor of 65536 bytes (64 KiB): segments this "
       "small make the append-log roll (and rewrite its whole manifest) so often that the write path degrades "
       "toward O(n^2) with store size instead of staying flat"},
      {"min_percent", [](Config& c) { c.storage.auto_compaction_min_percent = 101; },
       "storage.auto_compaction_min_percent (101) is a percentage and cannot exceed 100"},
      {"compaction_interval",
       [](Config& c) {
         c.storage.auto_compaction_enabled = true;
         c.storage.auto_compaction_interval_secs = 0;
       },
       "storage.auto_compaction_interval_secs must be at least 1 when" + std::string(18, ' ') +
           "auto_compaction_enabled is set: a zero interval is a spin, not a schedule"},
      {"compaction_budget",
       [](Config& c) {
         c.storage.auto_compaction_enabled = true;
         c.storage.auto_compaction_budget_bytes = 0;
       },
       "storage.auto_compaction_budget_bytes must be positive when" + std::string(18, ' ') +
           "auto_compaction_enabled is set: it is the bound on how long one pass" + std::string(18, ' ') +
           "holds the engine lock, and zero bounds nothing"},
      // 18 [tls]
      {"tls_files", [](Config& c) { c.tls.enabled = true, c.tls.cert_file = "c.pem", c.tls.key_file = " "; },
       "tls.enabled = true requires both cert_file and key_file"},
      {"tls_ca",
       [](Config& c) {
         c.tls.enabled = true, c.tls.cert_file = "c.pem", c.tls.key_file = "k.pem";
         c.tls.require_client_cert = true;
       },
       "tls.require_client_cert = true requires ca_file"},
      // 19 [sharding]
      {"shards_zero", [](Config& c) { c.sharding.enabled = true; },
       "sharding.shards must be >= 1 when sharding is enabled"},
      {"shard_nodes", [](Config& c) { c.sharding.enabled = true, c.sharding.shards = 2; },
       "sharding requires at least one entry in [[sharding.nodes]]"},
      {"shards_below_nodes",
       [](Config& c) {
         c.sharding.enabled = true, c.sharding.shards = 3;
         c.sharding.nodes = {{"a", "a:1"}, {"b", "b:1"}, {"c", "c:1"}, {"d", "d:1"}};
       },
       "sharding.shards (3) must be >= the number of nodes (4) so every node owns a shard"},
      {"shard_node_id",
       [](Config& c) {
         c.sharding.enabled = true, c.sharding.shards = 2;
         c.sharding.nodes = {{"a", "a:1"}, {" ", "b:1"}};
       },
       "a [[sharding.nodes]] entry has an empty id"},
      {"shard_node_address",
       [](Config& c) {
         c.sharding.enabled = true, c.sharding.shards = 2;
         c.sharding.nodes = {{"a", "a:1"}, {"b", ""}};
       },
       "sharding node `b` has an empty address"},
      {"shard_node_duplicate",
       [](Config& c) {
         c.sharding.enabled = true, c.sharding.shards = 2;
         c.sharding.nodes = {{"a", "a:1"}, {"a", "b:1"}};
       },
       "duplicate sharding node id `a`"},
      // 20 [raft]
      {"raft_tick", [](Config& c) { valid_raft(c), c.raft.tick_ms = 0; }, "raft.tick_ms must be >= 1"},
      {"raft_linearizable", [](Config& c) { valid_raft(c), c.raft.linearizable_reads = true; },
       "raft.linearizable_reads requires raft.replicate_writes (a read-index guarantees nothing if writes bypass the "
       "log)"},
      {"raft_forward", [](Config& c) { valid_raft(c), c.raft.forward_writes = true; },
       "raft.forward_writes requires raft.replicate_writes (without it a follower accepts writes locally, so there is "
       "nothing to forward)"},
      {"raft_peer_ca", [](Config& c) { valid_raft(c), c.raft.peer_tls = true; },
       "raft.peer_tls = true requires raft.peer_ca_file — without a trust anchor every peer certificate is refused, "
       "and failing at startup is clearer than a cluster that never forms"},
      {"raft_peer_name", [](Config& c) { valid_raft(c), c.raft.peer_tls = true, c.raft.peer_ca_file = "ca.pem"; },
       "raft.peer_tls = true requires raft.peer_server_name — the name to expect on a peer's certificate. Without it "
       "a certificate issued for any other host would be accepted on the CA alone"},
      {"raft_peer_cert",
       [](Config& c) {
         valid_raft(c), c.raft.peer_tls = true, c.raft.peer_ca_file = "ca.pem", c.raft.peer_server_name = "q";
         c.raft.peer_key_file = "k.pem";
       },
       "raft.peer_cert_file and raft.peer_key_file must be set together (a client certificate is unusable without "
       "its key)"},
      {"raft_no_peers", [](Config& c) { valid_raft(c), c.raft.peers.clear(); },
       "raft requires [[raft.peers]] entries (including this node)"},
      {"raft_peer_id", [](Config& c) { valid_raft(c), c.raft.peers[1].id = "  "; },
       "a [[raft.peers]] entry has an empty id"},
      {"raft_peer_address", [](Config& c) { valid_raft(c), c.raft.peers[1].address = ""; },
       "raft peer `n2` has an empty address"},
      {"raft_peer_duplicate", [](Config& c) { valid_raft(c), c.raft.peers[2].id = "n2"; },
       "duplicate raft peer id `n2`"},
      {"raft_self_missing", [](Config& c) { valid_raft(c), c.region.node_id = "n9"; },
       "this node's id `n9` is not in [[raft.peers]] — every member must list itself (set [region] node_id or "
       "[server] node_id to match a peer id)"},
      {"raft_join_voter", [](Config& c) { valid_raft(c), c.raft.join = {"10.0.0.2:8427"}; },
       "raft.join requires this node's own [[raft.peers]] entry to have role =" + std::string(22, ' ') +
           "\"learner\" — it becomes a voter once it has caught up, never by starting"},
      {"raft_join_address",
       [](Config& c) {
         valid_raft(c), c.raft.peers[0].role = RaftPeerRole::Learner;
         c.raft.join = {"10.0.0.2:8427", "10.0.0.3"};
       },
       "every raft.join entry is a member's native host:port"},
      {"raft_no_voter",
       [](Config& c) {
         valid_raft(c);
         for (auto& p : c.raft.peers) p.role = RaftPeerRole::Learner;
       },
       "raft requires at least one [[raft.peers]] entry with role = \"voter\" — a group of learners can never elect "
       "a leader and would never commit anything"},
      {"raft_two_voters", [](Config& c) { valid_raft(c), c.raft.peers[2].role = RaftPeerRole::Learner; },
       "a 2-voter raft group cannot tolerate any failure (a majority of 2 is 2) — use 3 or more voters. Learners do "
       "not count: they never vote"},
      // 21 raft needs the cluster module
      {"raft_cluster_module", [](Config& c) { valid_raft(c), c.modules.cluster = false; },
       "[raft] requires the cluster module ([modules] cluster = true) — inbound Raft messages are handled by the "
       "cluster core"},
      // 22 [bridge]
      {"bridge_ttl", [](Config& c) { c.bridge.enabled = true, c.bridge.session_ttl_minutes = 0; },
       "bridge.session_ttl_minutes must be >= 1 (a zero TTL expires every session immediately)"},
      {"origin_empty",
       [](Config& c) {
         c.bridge.allowed_origins = {"local", " "};
       },
       "bridge.allowed_origins must not contain an empty entry"},
      {"origin_wildcard", [](Config& c) { c.bridge.allowed_origins = {" * "}; },
       "bridge.allowed_origins must not contain `*`: the bridge mints a session token at POST /auth/login, and a "
       "wildcard origin lets any web page read that token out of the response. List the exact origins instead (e.g. "
       "\"http://localhost:5173\"), or leave the list empty — Studio is served by this bridge and is same-origin."},
      {"origin_scheme", [](Config& c) { c.bridge.allowed_origins = {"LOCAL"}; },
       "bridge.allowed_origins entry \"LOCAL\" must start with http:// or https://, or be \"local\""},
      {"origin_scheme_escaped", [](Config& c) { c.bridge.allowed_origins = {"ws://a\"b\tc"}; },
       "bridge.allowed_origins entry \"ws://a\\\"b\\tc\" must start with http:// or https://, or be \"local\""},
      {"origin_path", [](Config& c) { c.bridge.allowed_origins = {"https://app.example.com/"}; },
       "bridge.allowed_origins entry \"https://app.example.com/\" must be a bare origin (scheme://host[:port]) with "
       "no path or trailing slash"},
      {"bridge_tls", [](Config& c) { c.bridge.tls.enabled = true, c.bridge.tls.cert_file = "c.pem"; },
       "bridge.tls.enabled = true requires both cert_file and key_file"},
      // 23 [observability]
      {"observability_host", [](Config& c) { c.observability.host = " "; }, "observability.host must not be empty"},
      // 24 [compute]
      {"compute", [](Config& c) { c.compute.backend = "gpu"; },
       "compute.backend must be one of auto, cpu, cuda (got `gpu`)"},
      {"compute_blank", [](Config& c) { c.compute.backend = "  "; },
       "compute.backend must be one of auto, cpu, cuda (got `  `)"},
      // 25 [replication.retention]
      {"retention_unbounded",
       [](Config& c) { c.replication.retention.max_events = 0, c.replication.retention.max_age_secs = 0; },
       "replication.retention: max_events and max_age_secs are both 0, so the window has no bound. Set at least one "
       "of them, or set enabled = false to keep every event (resident memory then grows with every write ever "
       "served)"},
      {"retention_interval", [](Config& c) { c.replication.retention.interval_secs = 0; },
       "replication.retention.interval_secs must be at least 1 when retention is enabled: a zero interval is a spin, "
       "not a schedule"},
      // 26 security posture
      {"backoff_cap",
       [](Config& c) {
         c.security.login_rate_limit.enabled = false;
         c.security.login_rate_limit.user_backoff_cap_secs = 0;
       },
       "[security.login_rate_limit] user_backoff_cap_secs must be at least 1: a cap of 0 would make every throttled "
       "username wait for nothing"},
      {"dev_auth_server", [](Config& c) { c.security.dev_auth = true, c.server.host = "0.0.0.0"; },
       "[security] dev_auth = true accepts ANY non-empty username/secret and grants the `admin` role, so it must not "
       "be combined with a network-reachable bind ([server] host = \"0.0.0.0\"). Either bind loopback (127.0.0.1 / "
       "::1) for local development, or set dev_auth = false and seed an admin with `quorvyn auth init-admin`."},
      {"dev_auth_bridge",
       [](Config& c) { c.security.dev_auth = true, c.bridge.enabled = true, c.bridge.host = "0.0.0.0"; },
       "[security] dev_auth = true accepts ANY non-empty username/secret and grants the `admin` role, so it must not "
       "be combined with a network-reachable bind ([bridge] host = \"0.0.0.0\"). Either bind loopback (127.0.0.1 / "
       "::1) for local development, or set dev_auth = false and seed an admin with `quorvyn auth init-admin`."},
      {"default_admin",
       [](Config& c) {
         c.security.allow_default_admin = true, c.server.host = "db.example.com";
         c.security.default_admin_password = "<redacted>";
       },
       "[security] allow_default_admin = true seeds `admin` with the published built-in password, which is not a "
       "credential, so it must not be combined with a network-reachable bind ([server] host = \"db.example.com\"). "
       "Either set allow_default_admin = false and seed an admin with `quorvyn auth init-admin`, or supply a real "
       "default_admin_password."},
      // 27 topology
      {"region_name", [](Config& c) { c.regions[" "].endpoint = "x:1"; }, "region id must not be empty"},
      {"region_address", [](Config& c) { c.regions["eu"].endpoint = " "; },
       "region `eu` must have a non-empty address"},
      {"region_mtls",
       [](Config& c) {
         auto& r = c.regions["eu"];
         r.endpoint = "eu:1", r.tls = true, r.client_cert_file = "";
       },
       "regions.eu: client_cert_file and client_key_file must both be set (or neither) for mTLS"},
      {"placement_module", [](Config& c) { c.placement["SQL"] = {}; }, "placement for unknown module `SQL`"},
      {"placement_primary", [](Config& c) { c.placement["sql"].primary_region = "mars"; },
       "placement.sql.primary_region `mars` is not a known region"},
      {"placement_replicas",
       [](Config& c) {
         c.placement["cache"].replicas = {"local", "mars"};
       },
       "placement.cache.replicas contains unknown region `mars`"},
      {"projection_source_region",
       [](Config& c) { c.projections["p"] = {"mars", "sql", {}, "local", "document", {}, "async", {}}; },
       "projection `p` source_region `mars` is not a known region"},
      {"projection_target_region",
       [](Config& c) { c.projections["p"] = {"local", "sql", {}, "mars", "document", {}, "async", {}}; },
       "projection `p` target_region `mars` is not a known region"},
      {"projection_source_model",
       [](Config& c) { c.projections["p"] = {"local", "table", {}, "local", "document", {}, "async", {}}; },
       "projection `p` source_model `table` is not a valid module"},
      {"projection_target_model",
       [](Config& c) { c.projections["p"] = {"local", "sql", {}, "local", "docs", {}, "async", {}}; },
       "projection `p` target_model `docs` is not a valid module"},
  };
  return cases;
}

TEST(ConfigValidate, BuiltInConfigurationPassesWithoutWarning) {
  testing::internal::CaptureStderr();
  const base::Status s = config_validate(config_default());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(s.has_value()) << s.error().message();
}

TEST(ConfigValidate, EveryRuleReportsItsMessage) {
  for (const RuleCase& rc : rule_cases()) {
    EXPECT_EQ(refusal(rc.mutate), rc.message) << rc.name;
  }
}

TEST(ConfigValidate, ErrorIsAConfigErrorWithItsDisplayText) {
  Config c = config_default();
  c.cdc.batch = 0;
  const base::Status s = config_validate(c);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind(), base::EngineError::Kind::Config);
  EXPECT_EQ(s.error().to_string(), "configuration error: [cdc] batch must be at least 1");
}

TEST(ConfigValidate, FirstBrokenRuleWins) {
  EXPECT_EQ(refusal([](Config& c) {
              c.storage.data_dir = "";
              c.tls.enabled = true;
            }),
            "storage.data_dir must not be empty");
  // A later-step fault never hides an earlier one, whatever the sections.
  EXPECT_EQ(refusal([](Config& c) {
              c.server.protocol = "x";
              c.security.dev_auth = true;
              c.server.host = "0.0.0.0";
            }),
            "protocol must be `quorvyn`, got `x`");
}

TEST(ConfigValidate, AcceptedBoundariesAndSwitchedOffRules) {
  const Mutate accepted[] = {
      [](Config& c) { c.embedding.url = "", c.embedding.model = ""; },
      [](Config& c) { c.embedding.url = "https://api.example.com/v1", c.embedding.model = "e5"; },
      [](Config& c) { c.chat_model.url = "http://10.0.0.5:11434", c.chat_model.model = "m"; },
      [](Config& c) { c.cdc.webhook_url = "https://hooks.example.com/q"; },
      [](Config& c) { c.cdc.webhook_url = "http://127.0.0.1:9000/hook"; },
      [](Config& c) { c.tracing.otlp_endpoint = "https://otel.example.com:4318"; },
      [](Config& c) { c.index_advisor.every_ms = 1000; },
      [](Config& c) { c.index_advisor.auto_apply = true, c.index_advisor.databases = {"main"}; },
      [](Config& c) { c.resources.statement_timeout_ms = 5000, c.resources.max_statement_timeout_ms = 0; },
      [](Config& c) { c.resources.statement_timeout_ms = 5000, c.resources.max_statement_timeout_ms = 5000; },
      [](Config& c) { c.cache.hot_keys = 100000, c.cache.expiry_sweep_ms = 1000; },
      [](Config& c) { c.cache.enabled = false; },
      [](Config& c) { c.time_travel.interval_s = 1, c.time_travel.keep_s = 0; },
      [](Config& c) { c.time_travel.databases = {"main"}, c.time_travel.interval_s = 60, c.time_travel.keep_s = 60; },
      [](Config& c) { c.sync = {sync_rule()}; },  // graph-only target needs no text_field
      [](Config& c) {
        c.sync = {sync_rule()};
        c.sync[0].target_vector = "v", c.sync[0].text_field = "body";
      },
      [](Config& c) { c.cache_refresh = {refresh_rule()}, c.cache_refresh[0].every_ms = 10; },
      [](Config& c) { c.storage.segment_max_bytes = 4194304, c.storage.auto_compaction_min_percent = 100; },
      [](Config& c) { c.storage.engine = "append-log-v2"; },
      [](Config& c) { c.tls.require_client_cert = true; },  // [tls] off
      [](Config& c) { c.sharding.shards = 0; },             // sharding off
      [](Config& c) {
        c.sharding.enabled = true, c.sharding.shards = 4;
        c.sharding.nodes = {{"a", "a:1"}, {"b", "b:1"}, {"c", "c:1"}, {"d", "d:1"}};
      },
      // raft off: every raft rule is skipped
      [](Config& c) { c.raft.tick_ms = 0, c.raft.peer_tls = true, c.raft.join = {"x"}; },
      [](Config& c) { valid_raft(c); },
      [](Config& c) { valid_raft(c), c.raft.peers.resize(1); },  // one voter
      [](Config& c) {
        valid_raft(c);
        c.raft.peers[2].role = RaftPeerRole::Learner;
        c.raft.peers.push_back({"n4", "10.0.0.4:8427", RaftPeerRole::Voter});
      },
      [](Config& c) {
        valid_raft(c);
        for (auto& p : c.raft.peers) p.role = RaftPeerRole::Learner;
        c.raft.join = {"10.0.0.2:8427"};  // a learner-only list passes with join
      },
      [](Config& c) {
        valid_raft(c), c.raft.peers[2].id = "n2 ";  // a trailing blank makes a distinct id
      },
      [](Config& c) {
        valid_raft(c), c.server.node_id = "n2";  // [region] node_id absent: [server] node_id counts
      },
      [](Config& c) {
        valid_raft(c), c.raft.peer_tls = true, c.raft.peer_ca_file = "ca", c.raft.peer_server_name = "q";
        c.raft.replicate_writes = c.raft.linearizable_reads = c.raft.forward_writes = true;
      },
      [](Config& c) { c.bridge.session_ttl_minutes = 0; },  // bridge off
      [](Config& c) {
        c.bridge.allowed_origins = {" local ", "http://localhost:8080", "https://a.example"};
      },
      [](Config& c) { c.observability.enabled = false, c.observability.host = ""; },
      [](Config& c) { c.compute.backend = "CPU "; },
      [](Config& c) { c.compute.backend = " Cuda"; },
      [](Config& c) {
        auto& r = c.replication.retention;
        r.enabled = false, r.max_events = 0, r.max_age_secs = 0, r.interval_secs = 0;
      },
      [](Config& c) { c.security.dev_auth = true, c.security.allow_default_admin = true; },  // loopback
      [](Config& c) { c.security.dev_auth = true, c.bridge.host = "0.0.0.0"; },              // bridge off
      [](Config& c) { c.security.dev_auth = true, c.server.host = " [::1] "; },
      [](Config& c) {
        c.security.allow_default_admin = true, c.server.host = "0.0.0.0";
        c.security.default_admin_password = "a real secret";
      },
      [](Config& c) {
        auto& r = c.regions["eu"];
        r.endpoint = "eu:1", r.tls = true, r.client_cert_file = "c", r.client_key_file = "k";
      },
      [](Config& c) { c.regions["eu"].endpoint = "eu:1", c.regions["eu"].client_cert_file = "c"; },  // tls off
      [](Config& c) {
        c.regions["eu"].endpoint = "eu:1";
        c.placement["sql"].primary_region = "eu";
        c.placement["sql"].replicas = {"local", "eu"};
        c.projections["p"] = {"local", "sql", {}, "eu", "document", {}, "async", {}};
      },
  };
  int i = 0;
  for (const Mutate& m : accepted) {
    EXPECT_EQ(refusal(m), "") << "accepted case #" << i;
    ++i;
  }
}

TEST(ConfigValidate, SmallSegmentsPassWithOneWarningLine) {
  Config c = config_default();
  c.storage.segment_max_bytes = 65536;
  testing::internal::CaptureStderr();
  const base::Status s = config_validate(c);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(s.has_value());
  EXPECT_EQ(err,
            "[storage] segment_max_bytes = 65536 bytes is well below the 64 MiB default; frequent segment rolls each "
            "rewrite the (ever-growing) manifest, so put latency will degrade as the store grows -- confirm this is "
            "intentional\n");
}

TEST(ConfigValidate, RulesRunAloneOnTheirSection) {
  ResourcesConfig r;
  EXPECT_FALSE(config_check_statement_timeouts(r).has_value());
  r.statement_timeout_ms = 10;
  r.max_statement_timeout_ms = 9;
  EXPECT_TRUE(config_check_statement_timeouts(r).has_value());
  EXPECT_FALSE(config_check_raft(RaftConfig{}, "x").has_value());
  EXPECT_FALSE(pipeline_is_plain_http_url(ChatModelConfig{}).has_value());
  EXPECT_EQ(config_validation_error("m"), base::EngineError::config("m"));
}

}  // namespace
}  // namespace quorvyn::config
