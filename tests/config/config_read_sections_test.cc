// Each section's keys, defaults and refusals, in both its table and array forms.
#include <gtest/gtest.h>

#include "config/config_read_test_util.h"

namespace quorvyn::config {
namespace {

using config_read_test::expect_reads;
using config_read_test::expect_refused;
using config_read_test::read_config;

TEST(ConfigReadSections, ResourcesCacheModulesLlm) {
  expect_reads({
      {"[resources]\n[cache]\n[modules]\n[llm]\n", [](Config&) {}},
      {"resources = [4096]\n", [](Config& c) { c.resources.max_memory_mb = 4096; }},
      {"resources = [1,2,3,4,5,6,7,8,9,10,11,12,13,\"x\"]\n",
       [](Config& c) { c.resources = ResourcesConfig{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}; }},
      {"modules = [false]\n", [](Config& c) { c.modules.sql = false; }},
      {"modules = { cluster = true }\n", [](Config& c) { c.modules.cluster = true; }},
      {"cache = [true, 512, \"lfu\"]\n",
       [](Config& c) {
         c.cache.max_memory_mb = 512;
         c.cache.eviction = "lfu";
       }},
      {"cache.eviction = \"\"\n", [](Config& c) { c.cache.eviction = ""; }},
      {"resources.statement_timeout_ms = 7200000\n", [](Config& c) { c.resources.statement_timeout_ms = 7200000; }},
      {"llm = [false, false, 50]\n",
       [](Config& c) {
         c.llm = LlmConfig{false, false, 50};
       }},
  });
  expect_refused({
      {"[cache]\nttl_ms = 1\n",
       "unknown field `ttl_ms`, expected one of `enabled`, `max_memory_mb`, `eviction`, `sql_auto`, `sql_ttl_ms`, "
       "`hot_keys`, `expiry_sweep_ms`"},
      {"cache.hot_keys = -1\n", "invalid value: integer `-1`, expected usize"},
      {"cache.max_memory_mb = 1.5\n", "invalid type: floating point `1.5`, expected u64"},
      {"modules.sql = 1\n", "invalid type: integer `1`, expected a boolean"},
      {"cache.eviction = 5\n", "invalid type: integer `5`, expected a string"},
      {"[[modules]]\nsql = true\n", "invalid type: map, expected a boolean"},
      {"resources.max_sql_rows = -5\n", "invalid value: integer `-5`, expected usize"},
      {"llm = \"x\"\n", "invalid type: string \"x\", expected struct LlmConfig"},
  });
}

TEST(ConfigReadSections, SnapshotTimeTravelRebalance) {
  expect_reads({
      {"[cache_snapshot]\n[time_travel]\n[rebalance]\n", [](Config&) {}},
      {"cache_snapshot.databases = []\n", [](Config& c) { c.cache_snapshot.databases.clear(); }},
      {"cache_snapshot = [60]\n", [](Config& c) { c.cache_snapshot.interval_secs = 60; }},
      {"time_travel = [[\"main\"], 10, 20]\n",
       [](Config& c) {
         c.time_travel = TimeTravelConfig{{"main"}, 10, 20};
       }},
      {"rebalance = [true]\n", [](Config& c) { c.rebalance.auto_ = true; }},
  });
  expect_refused({
      {"rebalance.x = 1\n", "unknown field `x`, expected `auto` or `wait_for_nodes_secs`"},
      {"cache_snapshot.keep = -1\n", "invalid value: integer `-1`, expected usize"},
      {"time_travel.interval_s = 1.5\n", "invalid type: floating point `1.5`, expected u64"},
      {"cache_snapshot.databases = \"main\"\n", "invalid type: string \"main\", expected a sequence"},
      {"[time_travel]\nkeep = 1\n", "unknown field `keep`, expected one of `databases`, `interval_s`, `keep_s`"},
  });
}

TEST(ConfigReadSections, SecurityTlsBridge) {
  expect_reads({
      {"[security]\n[security.login_rate_limit]\n[tls]\n[bridge]\n[bridge.tls]\n", [](Config&) {}},
      {"[security]\ndev_auth = true\nlogin_rate_limit = { max_failures = 9 }\n",
       [](Config& c) {
         c.security.dev_auth = true;
         c.security.login_rate_limit.max_failures = 9;
       }},
      {"security = [\"token\"]\n", [](Config& c) { c.security.auth_mode = "token"; }},
      {"bridge = [true, \"0.0.0.0\", 9, 5, true, [true, \"c\", \"k\"], [\"local\"]]\n",
       [](Config& c) {
         c.bridge = BridgeConfig{true, "0.0.0.0", 9, 5, true, BridgeTlsConfig{true, "c", "k"}, {"local"}};
       }},
      {"tls = [true, \"c\", \"k\", \"ca\", true]\n",
       [](Config& c) {
         c.tls = TlsConfig{true, "c", "k", "ca", true};
       }},
  });
  expect_refused({
      {"[security]\npassword = \"x\"\n",
       "unknown field `password`, expected one of `auth_mode`, `dev_auth`, `allow_default_admin`, "
       "`default_admin_user`, `default_admin_password`, `login_rate_limit`"},
      {"security.login_rate_limit = 5\n",
       "invalid type: integer `5`, expected struct LoginRateLimitConfig",
       {"security", "login_rate_limit"}},
      {"[security.login_rate_limit]\nmax_failures = 4294967296\n",
       "invalid value: integer `4294967296`, expected u32",
       {"security", "login_rate_limit", "max_failures"}},
      {"[bridge.tls]\nca_file = \"x\"\n",
       "unknown field `ca_file`, expected one of `enabled`, `cert_file`, `key_file`"},
      {"bridge.port = 70000\n", "invalid value: integer `70000`, expected u16"},
      {"bridge.allowed_origins = \"local\"\n", "invalid type: string \"local\", expected a sequence"},
      {"tls = true\n", "invalid type: boolean `true`, expected struct TlsConfig"},
  });
}

TEST(ConfigReadSections, EmbeddingChatModelLoggingObservabilityTracingCdc) {
  expect_reads({
      {"[embedding]\nurl = \"http://x\"\nmodel = \"m\"\n[chat_model]\nurl = \"http://x\"\nmodel = \"m\"\n",
       [](Config& c) {
         c.embedding.url = c.chat_model.url = "http://x";
         c.embedding.model = c.chat_model.model = "m";
       }},
      {"embedding = [\"u\", \"m\", \"K\", 5]\n",
       [](Config& c) {
         c.embedding = EmbeddingConfig{"u", "m", "K", 5};
       }},
      {"[logging]\nlog_dir = \"\"\nformat = \"json\"\n[logging.audit]\nfile_name = \"a\"\n",
       [](Config& c) {
         c.logging.log_dir = "";
         c.logging.format = LogFormat::Json;
         c.logging.audit.file_name = "a";
       }},
      {"logging = [\"error\", \"d\"]\n",
       [](Config& c) {
         c.logging.level = LogLevel::Error;
         c.logging.log_dir = "d";
       }},
      {"observability = { metrics = { public = {} } }\n",
       [](Config& c) { c.observability.metrics = MetricsExposure::Public; }},
      {"observability = [false, \"h\", 1, \"off\"]\n",
       [](Config& c) {
         c.observability = ObservabilityConfig{false, "h", 1, MetricsExposure::Off};
       }},
      {"tracing = [\"http://o\"]\n", [](Config& c) { c.tracing.otlp_endpoint = "http://o"; }},
      {"cdc.batch = 4294967295\ncdc.consumer = \"\"\n",
       [](Config& c) {
         c.cdc.batch = 4294967295u;
         c.cdc.consumer = "";
       }},
  });
  expect_refused({
      {"chat_model = 1\n", "invalid type: integer `1`, expected struct ChatModelConfig"},
      {"embedding = 1\n", "invalid type: integer `1`, expected struct EmbeddingConfig"},
      {"embedding.key = \"x\"\n", "unknown field `key`, expected one of `url`, `model`, `api_key_env`, `timeout_ms`"},
      {"logging.format = \"xml\"\n", "unknown variant `xml`, expected `text` or `json`"},
      {"logging.max_files = -1\n", "invalid value: integer `-1`, expected u32"},
      {"[logging.audit]\npath = \"x\"\n",
       "unknown field `path`, expected `enabled` or `file_name`",
       {"logging", "audit"}},
      {"observability.metrics = \"all\"\n", "unknown variant `all`, expected one of `off`, `loopback`, `public`"},
      {"tracing.endpoint = \"x\"\n",
       "unknown field `endpoint`, expected one of `otlp_endpoint`, `service_name`, `export_interval_ms`"},
      {"[cdc]\nurl = \"x\"\n",
       "unknown field `url`, expected one of `webhook_url`, `database`, `consumer`, `poll_ms`, `batch`"},
      {"cdc.batch = 5000000000\n", "invalid value: integer `5000000000`, expected u32"},
      {"cdc = true\n", "invalid type: boolean `true`, expected struct CdcConfig"},
      {"[[cdc]]\n", "invalid type: map, expected a string"},
  });
}

TEST(ConfigReadSections, RegionAndSharding) {
  expect_reads({
      {"[region]\n[sharding]\n", [](Config&) {}},
      {"region = [\"eu\", \"n1\"]\n",
       [](Config& c) {
         c.region.id = "eu";
         c.region.node_id = "n1";
       }},
      {"region = [\"a\", \"b\", \"c\", \"d\", 0, \"x\"]\n",
       [](Config& c) {
         c.region = RegionConfig{"a", "b", "c", "d", 0};
       }},
      {"region.id = \"\"\n", [](Config& c) { c.region.id = ""; }},
      {"sharding = [true, 4]\n",
       [](Config& c) {
         c.sharding.enabled = true;
         c.sharding.shards = 4;
       }},
      {"[sharding]\nplacement = { rendezvous = {} }\nnodes = [[\"a\", \"h:1\", \"x\"]]\n",
       [](Config& c) {
         c.sharding.placement = ShardPlacement::Rendezvous;
         c.sharding.nodes = {ShardNode{"a", "h:1"}};
       }},
      {"[[sharding.nodes]]\nid = \"a\"\naddress = \"h:1\"\n[[sharding.nodes]]\naddress = \"h:2\"\nid = \"b\"\n",
       [](Config& c) {
         c.sharding.nodes = {ShardNode{"a", "h:1"}, ShardNode{"b", "h:2"}};
       }},
      {"sharding.nodes = []\n", [](Config&) {}},
  });
  expect_refused({
      {"region.max_hops = 4294967296\n", "invalid value: integer `4294967296`, expected u32"},
      {"region.max_hops = -1\n", "invalid value: integer `-1`, expected u32"},
      {"[region]\nservice_password = \"x\"\n",
       "unknown field `service_password`, expected one of `id`, `node_id`, `service_user`, "
       "`service_password_env`, `max_hops`"},
      {"sharding.placement = \"Modulo\"\n", "unknown variant `Modulo`, expected `modulo` or `rendezvous`"},
      {"sharding.placement = {}\n", "wanted exactly 1 element, found 0 elements"},
      {"sharding.nodes = [[\"a\"]]\n",
       "invalid length 1, expected struct ShardNode with 2 elements",
       {"sharding", "nodes"}},
      {"sharding.nodes = [[]]\n", "invalid length 0, expected struct ShardNode with 2 elements"},
      {"[[sharding.nodes]]\naddress = \"h\"\n", "missing field `id`", {"sharding", "nodes"}},
      {"[[sharding.nodes]]\nid = \"a\"\n", "missing field `address`"},
      {"[[sharding.nodes]]\nid = \"a\"\naddress = \"h\"\nrole = \"x\"\n",
       "unknown field `role`, expected `id` or `address`",
       {"sharding", "nodes"}},
      {"sharding.nodes = [{id = \"a\", address = \"h\"}, 5, {id = 1}]\n",
       "invalid type: integer `5`, expected struct ShardNode"},
      {"sharding.nodes = \"a\"\n", "invalid type: string \"a\", expected a sequence"},
      {"sharding = [\"a\"]\n", "invalid type: string \"a\", expected a boolean"},
  });
}

TEST(ConfigReadSections, RaftAndPeers) {
  expect_reads({
      {"[raft]\n", [](Config&) {}},
      {"raft = [true, 20]\n",
       [](Config& c) {
         c.raft.enabled = true;
         c.raft.tick_ms = 20;
       }},
      {"raft.tick_ms = 0\nraft.state_file = \"\"\n",
       [](Config& c) {
         c.raft.tick_ms = 0;
         c.raft.state_file = "";
       }},
      {"[[raft.peers]]\nid = \"a\"\naddress = \"h:1\"\n[[raft.peers]]\nid = \"b\"\naddress = \"h:2\"\nrole = "
       "\"learner\"\n",
       [](Config& c) {
         c.raft.peers = {RaftPeerConfig{"a", "h:1", RaftPeerRole::Voter},
                         RaftPeerConfig{"b", "h:2", RaftPeerRole::Learner}};
       }},
      {"raft.peers = [[\"a\", \"h\"], [\"b\", \"h\", \"learner\", 9]]\nraft.join = [\"x:1\"]\n",
       [](Config& c) {
         c.raft.peers = {RaftPeerConfig{"a", "h", RaftPeerRole::Voter},
                         RaftPeerConfig{"b", "h", RaftPeerRole::Learner}};
         c.raft.join = {"x:1"};
       }},
      {"[[raft.peers]]\nid = \"a\"\naddress = \"h\"\n[raft.peers.role]\nlearner = {}\n",
       [](Config& c) {
         c.raft.peers = {RaftPeerConfig{"a", "h", RaftPeerRole::Learner}};
       }},
  });
  expect_refused({
      {"[raft.peers]\nid = \"a\"\n", "invalid type: map, expected a sequence", {"raft", "peers"}},
      {"raft.tick_ms = -1\n", "invalid value: integer `-1`, expected u64"},
      {"raft.snapshot_threshold_entries = -1\n", "invalid value: integer `-1`, expected usize"},
      {"raft.join = \"x:1\"\n", "invalid type: string \"x:1\", expected a sequence"},
      {"raft.peers = [[\"a\"]]\n", "invalid length 1, expected struct RaftPeerConfig with 3 elements"},
      {"[[raft.peers]]\nrole = \"voter\"\n", "missing field `id`"},
      {"[[raft.peers]]\nid = \"a\"\naddress = \"h\"\nrole = \"Learner\"\n",
       "unknown variant `Learner`, expected `voter` or `learner`",
       {"raft", "peers", "role"}},
      {"[[raft.peers]]\nid = \"a\"\naddress = \"h\"\nname = \"n\"\n",
       "unknown field `name`, expected one of `id`, `address`, `role`"},
      {"raft.peers = [{id = \"a\", address = \"h\"}, {id = \"b\", address = \"h\"}, {id = \"c\"}]\n",
       "missing field `address`"},
      {"raft = \"on\"\n", "invalid type: string \"on\", expected struct RaftConfig"},
      {"[raft]\nelection_ms = 1\n",
       "unknown field `election_ms`, expected one of `enabled`, `tick_ms`, `state_file`, `replicate_writes`, "
       "`linearizable_reads`, `forward_writes`, `pre_vote`, `snapshot_threshold_entries`, `peer_tls`, "
       "`peer_ca_file`, `peer_server_name`, `peer_cert_file`, `peer_key_file`, `peers`, `join`"},
  });
}

TEST(ConfigReadSections, RegionsAndPlacement) {
  auto r = read_config("[regions.us]\naddress = \"u\"\n[regions.eu]\naddress = \"e\"\n[regions.ap]\naddress = \"a\"\n");
  ASSERT_TRUE(r) << r.error().message;
  std::vector<std::string> names;
  for (const auto& [name, _] : r->regions) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"ap", "eu", "us"}));

  expect_reads({
      {"[regions]\n[placement]\n", [](Config&) {}},
      {"regions = {}\nplacement = {}\n", [](Config&) {}},
      {"[regions.eu]\naddress = \"10.0.0.2:8427\"\n",
       [](Config& c) { c.regions["eu"] = RegionEndpoint{"10.0.0.2:8427"}; }},
      {"[regions.eu]\nendpoint = \"10.0.0.2:8427\"\n",
       [](Config& c) { c.regions["eu"] = RegionEndpoint{"10.0.0.2:8427"}; }},
      {"regions = { eu = [\"10.0.0.2:8427\", \"replica\", true, \"\", \"ca\", \"c\", \"k\", 5] }\n",
       [](Config& c) {
         c.regions["eu"] = RegionEndpoint{"10.0.0.2:8427", RegionRole::Replica, true, "", "ca", "c", "k"};
       }},
      {"[regions.eu]\nendpoint = \"e\"\nrole = { replica = {} }\n",
       [](Config& c) {
         c.regions["eu"] = RegionEndpoint{"e", RegionRole::Replica};
       }},
      {"[placement.cache]\n", [](Config& c) { c.placement["cache"] = ModulePlacementConfig{}; }},
      {"[placement.cache]\nmode = \"local-read\"\nconsistency = \"eventual\"\n",
       [](Config& c) {
         c.placement["cache"].mode = PlacementMode::LocalRead;
         c.placement["cache"].consistency = PlacementConsistency::Eventual;
       }},
      {"placement.cache = [\"eu\", [\"us\", \"ap\"], \"primary\", \"regional-local\", true, false]\n",
       [](Config& c) {
         c.placement["cache"] = ModulePlacementConfig{
             "eu", {"us", "ap"}, PlacementConsistency::Primary, PlacementMode::RegionalLocal, true, false};
       }},
  });
  const std::string region_keys =
      "expected one of `address`, `endpoint`, `role`, `tls`, `server_name`, `ca_file`, `client_cert_file`, "
      "`client_key_file`";
  expect_refused({
      {"[regions.eu]\naddress = \"a\"\nendpoint = \"a\"\n", "duplicate field `endpoint`", {"regions", "eu"}},
      {"[regions.eu]\ntls = true\n", "missing field `endpoint`", {"regions", "eu"}},
      {"[regions.eu]\nendpoint = \"a\"\nport = 1\n", "unknown field `port`, " + region_keys},
      {"regions.eu = []\n", "invalid length 0, expected struct RegionEndpoint with 7 elements"},
      {"regions.eu = \"10.0.0.2:8427\"\n", "invalid type: string \"10.0.0.2:8427\", expected struct RegionEndpoint"},
      {"[[regions.eu]]\nendpoint = \"a\"\n", "invalid type: map, expected a string"},
      {"[regions.eu]\nendpoint = \"a\"\nrole = \"Replica\"\n",
       "unknown variant `Replica`, expected `primary` or `replica`",
       {"regions", "eu", "role"}},
      {"[regions.eu]\nendpoint = \"a\"\ntls = 1\n", "invalid type: integer `1`, expected a boolean"},
      {"regions = [\"eu\"]\n", "invalid type: sequence, expected a map", {"regions"}},
      {"regions = 1979-05-27\n", "invalid type: string \"1979-05-27\", expected struct RegionEndpoint"},
      {"regions.eu = 1979-05-27\n", "unknown field `$__toml_private_datetime`, " + region_keys},
      {"placement.cache.mode = \"local_read\"\n",
       "unknown variant `local_read`, expected `regional-local` or `local-read`"},
      {"placement.cache.consistency = [\"primary\"]\n", "wanted string or table"},
      {"[placement.cache]\nreplica = \"eu\"\n",
       "unknown field `replica`, expected one of `primary_region`, `replicas`, `consistency`, `mode`, `replicate`, "
       "`enabled`"},
      {"placement.cache.replicas = \"eu\"\n", "invalid type: string \"eu\", expected a sequence"},
  });
}

TEST(ConfigReadSections, Projections) {
  auto p = [](const char* name, ProjectionConfig pc) { return [=](Config& c) { c.projections[name] = pc; }; };
  expect_reads({
      {"[projections]\n", [](Config&) {}},
      {"[projections.p]\nsource_region = \"a\"\nsource_model = \"sql\"\ntarget_region = \"b\"\ntarget_model = "
       "\"document\"\n",
       p("p", ProjectionConfig{"a", "sql", std::nullopt, "b", "document"})},
      {"projections.p = [\"a\", \"sql\", \"t\", \"b\", \"document\"]\n",
       p("p", ProjectionConfig{"a", "sql", "t", "b", "document"})},
      {"projections.p = [\"a\", \"s\", \"t\", \"b\", \"d\", \"c\", \"\", [\"id\", \"id\"], 9]\n",
       p("p", ProjectionConfig{"a", "s", "t", "b", "d", "c", "", {"id", "id"}})},
  });
  expect_refused({
      {"[projections.p]\nsource_region = \"a\"\nsource_model = \"s\"\ntarget_region = \"b\"\n",
       "missing field `target_model`",
       {"projections", "p"}},
      {"[projections.p]\nsource_region = \"a\"\ntarget_region = \"b\"\n", "missing field `source_model`"},
      {"projections.p = [\"a\", \"s\", \"t\", \"b\"]\n",
       "invalid length 4, expected struct ProjectionConfig with 8 elements"},
      {"projections.p = [\"a\", \"s\"]\n", "invalid length 2, expected struct ProjectionConfig with 8 elements"},
      {"projections.p = []\n", "invalid length 0, expected struct ProjectionConfig with 8 elements"},
      {"projections = \"x\"\n", "invalid type: string \"x\", expected a map"},
      {"projections = [1]\n", "invalid type: sequence, expected a map"},
      {"projections.p = 5\n", "invalid type: integer `5`, expected struct ProjectionConfig"},
      {"[projections.p]\nname = 1\n",
       "unknown field `name`, expected one of `source_region`, `source_model`, `source_table`, `target_region`, "
       "`target_model`, `target_collection`, `refresh`, `fields`"},
      {"[projections.p]\nrefresh = 5\n",
       "invalid type: integer `5`, expected a string",
       {"projections", "p", "refresh"}},
  });
}

TEST(ConfigReadSections, ReplicationServerStorage) {
  expect_reads({
      {"[replication]\n", [](Config&) {}},
      {"[replication.retention]\nenabled = false\n", [](Config& c) { c.replication.retention.enabled = false; }},
      {"[replication]\nretention = { max_events = 1000 }\n",
       [](Config& c) { c.replication.retention.max_events = 1000; }},
      {"replication = [[false, 1, 2, 3]]\n",
       [](Config& c) {
         c.replication.retention = EventRetentionConfig{false, 1, 2, 3};
       }},
      {"server = []\n", [](Config&) {}},
      {"storage = [\"d\"]\n", [](Config& c) { c.storage.data_dir = "d"; }},
      {"storage = [\"d\", true, 1048576, \"b\"]\n",
       [](Config& c) {
         c.storage.data_dir = "d";
         c.storage.segment_max_bytes = 1048576;
         c.storage.backup_dir = "b";
       }},
      {"storage = [\"d\", true, 1, \"b\", \"w\", \"k\", \"\"]\n",
       [](Config& c) {
         c.storage.data_dir = "d";
         c.storage.segment_max_bytes = 1;
         c.storage.backup_dir = "b";
         c.storage.wal_archive_dir = "w";
         c.storage.encryption_key_file = "k";
         c.storage.engine = "";
       }},
  });
  expect_refused({
      {"[replication]\nretention_days = 1\n", "unknown field `retention_days`, expected `retention`"},
      {"replication.retention = 5\n", "invalid type: integer `5`, expected struct EventRetentionConfig"},
      {"[replication.retention]\nmax_events = -1\n",
       "invalid value: integer `-1`, expected u64",
       {"replication", "retention", "max_events"}},
      {"[replication.retention]\nmax = 1\n",
       "unknown field `max`, expected one of `enabled`, `max_events`, `max_age_secs`, `interval_secs`"},
      {"storage.index_partition_count = 4294967296\n", "invalid value: integer `4294967296`, expected u32"},
      {"storage.backup_dir = 1\n", "invalid type: integer `1`, expected a string"},
  });
}

TEST(ConfigReadSections, SyncCacheRefreshRedaction) {
  SyncRule s = config_sync_rule_defaults();
  s.name = "r";
  s.source_collection = "c";
  s.target_graph = "g";
  CacheRefreshRule cr = config_cache_refresh_rule_defaults();
  cr.name = "n";
  cr.key = "k";
  cr.sql = "q";
  expect_reads({
      {"sync = []\ncache_refresh = []\nredaction = []\n", [](Config&) {}},
      {"[[sync]]\nname = \"r\"\nsource_collection = \"c\"\ntarget_graph = \"g\"\n[[sync]]\n",
       [&](Config& c) {
         c.sync = {s, config_sync_rule_defaults()};
       }},
      {"sync = [{name = \"r\", source_collection = \"c\", target_graph = \"g\"}, {}]\n",
       [&](Config& c) {
         c.sync = {s, config_sync_rule_defaults()};
       }},
      {"sync = [[\"a\", \"b\", \"c\"]]\n",
       [](Config& c) {
         SyncRule r = config_sync_rule_defaults();
         r.name = "a";
         r.database = "b";
         r.source_collection = "c";
         c.sync = {r};
       }},
      {"[[cache_refresh]]\nname = \"n\"\nkey = \"k\"\nsql = \"q\"\n", [&](Config& c) { c.cache_refresh = {cr}; }},
      {"cache_refresh = [[\"n\", \"main\", \"refresh\", \"k\", \"q\", 60000, 0, 1]]\n",
       [&](Config& c) { c.cache_refresh = {cr}; }},
      {"[[redaction]]\nmodel = \"sql\"\nsource = \"t\"\nfields = []\n",
       [](Config& c) {
         c.redaction = {RedactionRule{"sql", "t", {}}};
       }},
      {"redaction = [[\"m\", \"s\", [\"f\"], 4]]\n",
       [](Config& c) {
         c.redaction = {RedactionRule{"m", "s", {"f"}}};
       }},
  });
  expect_refused({
      {"[sync]\nname = \"r\"\n", "invalid type: map, expected a sequence", {"sync"}},
      {"[[sync]]\nName = \"r\"\n",
       "unknown field `Name`, expected one of `name`, `database`, `source_collection`, `source_table`, "
       "`source_key`, `text_field`, `target_vector`, `target_graph`, `node_label`, `metadata_fields`, `poll_ms`",
       {"sync"}},
      {"[[sync]]\npoll_ms = -1\n", "invalid value: integer `-1`, expected u64", {"sync", "poll_ms"}},
      {"[[sync]]\npoll_ms = \"5\"\n", "invalid type: string \"5\", expected u64"},
      {"[[sync]]\nmetadata_fields = \"a\"\n", "invalid type: string \"a\", expected a sequence"},
      {"sync = [\"r\"]\n", "invalid type: string \"r\", expected struct SyncRule"},
      {"[cache_refresh]\n", "invalid type: map, expected a sequence"},
      {"[[cache_refresh]]\nttl_ms = 1.5\n", "invalid type: floating point `1.5`, expected u64"},
      {"[[cache_refresh]]\nttl = 1\n",
       "unknown field `ttl`, expected one of `name`, `database`, `namespace`, `key`, `sql`, `every_ms`, `ttl_ms`"},
      {"[redaction]\n", "invalid type: map, expected a sequence"},
      {"[[redaction]]\n", "missing field `model`", {"redaction"}},
      {"[[redaction]]\nmodel = \"m\"\nfields = []\n", "missing field `source`"},
      {"redaction = [[\"m\", \"s\"]]\n", "invalid length 2, expected struct RedactionRule with 3 elements"},
      {"redaction = [[]]\n", "invalid length 0, expected struct RedactionRule with 3 elements"},
      {"redaction = [[\"m\"]]\n", "invalid length 1, expected struct RedactionRule with 3 elements"},
      {"[[redaction]]\nmodel = \"m\"\nsource = \"s\"\nfields = \"f\"\n",
       "invalid type: string \"f\", expected a sequence"},
      {"[[redaction]]\nfield = 1\n", "unknown field `field`, expected one of `model`, `source`, `fields`"},
  });
}

TEST(ConfigReadSections, S3AndIndexAdvisor) {
  expect_reads({
      {"[s3]\n[index_advisor]\n", [](Config&) {}},
      {"[[s3.keys]]\naccess_key_id = \"a\"\nsecret_env = \"E\"\n",
       [](Config& c) {
         c.s3.keys = {S3AccessKey{"a", "E", {"app"}, "main"}};
       }},
      {"[[s3.keys]]\nroles = []\n",
       [](Config& c) {
         c.s3.keys = {S3AccessKey{"", "", {}, "main"}};
       }},
      {"s3.keys = [[\"a\", \"E\"], { access_key_id = \"b\" }]\n",
       [](Config& c) {
         c.s3.keys = {S3AccessKey{"a", "E"}, S3AccessKey{"b"}};
       }},
      {"s3 = [true]\n", [](Config& c) { c.s3.enabled = true; }},
      {"s3 = []\n", [](Config&) {}},
      {"index_advisor = { auto_apply = true, databases = [\"main\", \"main\"] }\n",
       [](Config& c) {
         c.index_advisor.auto_apply = true;
         c.index_advisor.databases = {"main", "main"};
       }},
      {"index_advisor = [false, [], 1, 2, 3]\n",
       [](Config& c) {
         c.index_advisor = IndexAdvisorConfig{false, {}, 1, 2, 3};
       }},
  });
  expect_refused({
      {"[s3]\nbucket = 1\n", "unknown field `bucket`, expected `enabled` or `keys`"},
      {"[s3.keys]\naccess_key_id = \"a\"\n", "invalid type: map, expected a sequence", {"s3", "keys"}},
      {"[[s3.keys]]\nregion = \"x\"\n",
       "unknown field `region`, expected one of `access_key_id`, `secret_env`, `roles`, `database`",
       {"s3", "keys"}},
      {"[[s3.keys]]\nroles = \"app\"\n", "invalid type: string \"app\", expected a sequence"},
      {"index_advisor.max_per_run = -1\n", "invalid value: integer `-1`, expected usize"},
      {"index_advisor.every_ms = 1.5\n", "invalid type: floating point `1.5`, expected u64"},
      {"index_advisor.auto_apply = 1\n", "invalid type: integer `1`, expected a boolean"},
      {"index_advisor.databases = \"main\"\n", "invalid type: string \"main\", expected a sequence"},
      {"[index_advisor]\nevery = 1\n",
       "unknown field `every`, expected one of `auto_apply`, `databases`, `min_scans`, `max_per_run`, `every_ms`"},
  });
}

}  // namespace
}  // namespace quorvyn::config
