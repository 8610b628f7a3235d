#include "config/config_load.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

#include "config/config_origin.h"
#include "config/config_toml_writer.h"
#include "test_util/temp_dir.h"

namespace quorvyn::config {
namespace {

// The message of a failed load (the text after "configuration error: ").
std::string load_error(std::string_view text) {
  auto r = config_parse_toml(text);
  if (r) return "<loaded>";
  EXPECT_EQ(r.error().kind(), base::EngineError::Kind::Config);
  return r.error().message();
}

const char* kSectionList =
    "`server`, `modules`, `resources`, `cache`, `storage`, `security`, `llm`, `bridge`, `logging`, "
    "`observability`, `compute`, `tls`, `region`, `sharding`, `raft`, `replication`, `cdc`, `embedding`, "
    "`chat_model`, `index_advisor`, `s3`, `rebalance`, `cache_snapshot`, `sync`, `cache_refresh`, `tracing`, "
    "`redaction`, `time_travel`, `regions`, `placement`, `projections`";

TEST(ConfigLoad, EmptyAndCommentOnlyTextsLoadTheDefaults) {
  for (std::string_view text : {std::string_view(""), std::string_view("\xEF\xBB\xBF# only a comment\n\n# another\n"),
                                std::string_view("\n   \n")}) {
    auto r = config_parse_toml(text);
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(*r, config_default());
  }
}

TEST(ConfigLoad, UnknownSectionIsReportedAtItsKey) {
  EXPECT_EQ(load_error("[Server]\nport = 1\n"), std::string("TOML parse error at line 1, column 2\n"
                                                            "  |\n"
                                                            "1 | [Server]\n"
                                                            "  |  ^^^^^^\n"
                                                            "unknown field `Server`, expected one of ") +
                                                    kSectionList + "\n");
  auto r = config_parse_toml("[Server]\n");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().to_string().starts_with("configuration error: TOML parse error at line 1, column 2\n"));
}

TEST(ConfigLoad, PortOutOfRangeIsReportedAtItsValue) {
  EXPECT_EQ(load_error("[server]\nhost = \"127.0.0.1\"\nport = 70000\n"),
            "TOML parse error at line 3, column 8\n"
            "  |\n"
            "3 | port = 70000\n"
            "  |        ^^^^^\n"
            "invalid value: integer `70000`, expected u16\n");
}

TEST(ConfigLoad, InlineAndDottedSectionsNameTheSection) {
  for (std::string_view text : {"server = { port = 9000 }\n", "server.port = 9000\n", "[server]\nport = 9000\n"}) {
    auto r = config_parse_toml(text);
    ASSERT_TRUE(r) << r.error().to_string();
    Config expected = config_default();
    expected.server.port = 9000;
    EXPECT_EQ(*r, expected);
  }
}

}  // namespace
}  // namespace quorvyn::config

namespace quorvyn::config {
namespace {

TEST(ConfigLoad, ReportLayout) {
  // A fault on line 10 has a gutter of three spaces.
  std::string text(9, '\n');
  text += "[compute]\nbackend = 3";
  EXPECT_EQ(load_error(text),
            "TOML parse error at line 11, column 11\n"
            "   |\n"
            "11 | backend = 3\n"
            "   |           ^\n"
            "invalid type: integer `3`, expected a string\n");
  // The byte-order mark counts as one character of the first line.
  EXPECT_EQ(load_error("\xEF\xBB\xBFtls = 1\n"),
            "TOML parse error at line 1, column 8\n"
            "  |\n"
            "1 | \xEF\xBB\xBFtls = 1\n"
            "  |        ^\n"
            "invalid type: integer `1`, expected struct TlsConfig\n");
  // Columns count characters, not bytes.
  EXPECT_EQ(load_error("server.host = \"\xC3\xA9\xC3\xA9\"\nserver.node_id = 5\n"),
            "TOML parse error at line 2, column 18\n"
            "  |\n"
            "2 | server.node_id = 5\n"
            "  |                  ^\n"
            "invalid type: integer `5`, expected a string\n");
  EXPECT_EQ(load_error("tls = { enabled = \"\xC3\xA9\" }\n"),
            "TOML parse error at line 1, column 19\n"
            "  |\n"
            "1 | tls = { enabled = \"\xC3\xA9\" }\n"
            "  |                   ^^^^\n"  // four bytes of the value, clipped to the line
            "invalid type: string \"\xC3\xA9\", expected a boolean\n");
}

TEST(ConfigLoad, RenderedWithoutPositionShowsTheKeyPath) {
  ConfigReadError error = config_read_error("missing field `id`");
  error.key_path = {"raft", "peers"};
  EXPECT_EQ(config_read_error_text(error), "missing field `id`\nin `raft.peers`\n");
  error.key_path.clear();
  EXPECT_EQ(config_read_error_text(error), "missing field `id`\n");
  // Position at the very end of the text: the last line, one caret.
  error.position = ConfigByteRange{5, 5};
  error.source = "a = 1";
  EXPECT_EQ(config_read_error_text(error),
            "TOML parse error at line 1, column 6\n"
            "  |\n"
            "1 | a = 1\n"
            "  |      ^\n"
            "missing field `id`\n");
  error.source = "";
  error.position = ConfigByteRange{0, 0};
  EXPECT_EQ(config_read_error_text(error),
            "TOML parse error at line 1, column 1\n  |\n1 | \n  | ^\nmissing field `id`\n");
}

TEST(ConfigLoad, SyntaxFaultsAndDuplicatesAreRefusedBeforeReading) {
  for (std::string_view text :
       {"[server]\n[server]\n", "a = \n", "[server]\nport = 1\nport = 2\n", "server = 1\nserver.port = 2\n"}) {
    auto message = load_error(text);
    EXPECT_TRUE(message.starts_with("TOML parse error at line ")) << message;
    EXPECT_TRUE(message.ends_with("\n"));
  }
}

TEST(ConfigLoad, ValidationRunsAfterReadingAndIsReturnedUnchanged) {
  auto r = config_parse_toml("[compute]\nbackend = \"gpu\"\n");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), base::EngineError::Kind::Config);
  EXPECT_EQ(r.error().message(), "compute.backend must be one of auto, cpu, cuda (got `gpu`)");
  // A reading fault hides validation faults.
  EXPECT_TRUE(load_error("[compute]\nbackend = \"gpu\"\n[tls]\nx = 1\n").starts_with("TOML parse error"));
}

TEST(ConfigLoad, DefaultConfigurationRoundTrips) {
  auto text = config_serialize_toml(config_default());
  ASSERT_TRUE(text);
  auto r = config_parse_toml(*text);
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(*r, config_default());
}

TEST(ConfigLoad, NonDefaultConfigurationsRoundTrip) {
  std::vector<Config> configs;
  {
    Config c = config_default();
    c.server.port = 9100;
    c.server.query_sample_every = 9223372036854775807ull;
    c.modules.document = true;
    c.resources.max_sql_rows = 7;
    c.cache.eviction = "lfu";
    c.storage.backup_dir = "/b";
    c.storage.encryption_key_file = "";
    c.security.login_rate_limit.max_failures = 9;
    c.logging.level = LogLevel::Debug;
    c.logging.format = LogFormat::Json;
    c.logging.log_dir = "";
    c.logging.audit.enabled = true;
    c.observability.metrics = MetricsExposure::Off;
    c.bridge.allowed_origins = {"local", "http://a"};
    c.bridge.tls.cert_file = "c";
    c.region.id = "eu";
    c.region.service_password_env = "PW";
    c.replication.retention.max_events = 1;
    c.index_advisor.databases = {"main"};
    c.cache_snapshot.databases.clear();
    c.time_travel.databases = {"a", "b"};
    configs.push_back(c);
  }
  {
    Config c = config_default();
    c.sharding.enabled = true;
    c.sharding.shards = 2;
    c.sharding.nodes = {ShardNode{"a", "h:1"}, ShardNode{"b", "h:2"}};
    c.sharding.placement = ShardPlacement::Rendezvous;
    c.raft.peers = {RaftPeerConfig{"a", "h:1", RaftPeerRole::Voter}, RaftPeerConfig{"b", "h:2", RaftPeerRole::Learner}};
    c.raft.join = {"h:1"};
    c.raft.state_file = "s.json";
    c.s3.keys = {S3AccessKey{"k", "E", {}, "db"}};
    SyncRule s = config_sync_rule_defaults();
    s.name = "r";
    s.source_table = "t";
    s.metadata_fields = {"x"};
    c.sync = {s, config_sync_rule_defaults()};
    CacheRefreshRule cr = config_cache_refresh_rule_defaults();
    cr.name = "n";
    c.cache_refresh = {cr};
    c.redaction = {RedactionRule{"sql", "t", {}}, RedactionRule{"document", "c", {"a", "b"}}};
    c.regions["us"] = RegionEndpoint{"u:1", RegionRole::Replica, true, "srv", "ca", std::nullopt, "k"};
    c.regions["eu"] = RegionEndpoint{"e:1"};
    c.placement["cache"] = ModulePlacementConfig{
        "eu", {"us"}, PlacementConsistency::Eventual, PlacementMode::LocalRead, false, std::nullopt};
    c.placement["sql"] = ModulePlacementConfig{};
    c.projections["p"] = ProjectionConfig{"eu", "sql", "t", "us", "document", std::nullopt, "sync", {"id"}};
    configs.push_back(c);
  }
  for (const auto& c : configs) {
    auto text = config_serialize_toml(c);
    ASSERT_TRUE(text);
    auto root = toml_adapter_parse(*text);
    ASSERT_TRUE(root) << *text;
    auto back = config_deserialize(std::move(*root));
    ASSERT_TRUE(back) << config_read_error_text(back.error()) << *text;
    EXPECT_EQ(*back, c) << *text;
  }
}

// Loading a file fills the process-wide origin slot, so the test runs in a
// child process and leaves this one as it found it.
void load_file_scenario(const test_util::TempDir& dir) {
  auto path = dir.path() / "quorvyn.toml";
  {
    std::ofstream out(path);
    out << "[server]\nport = 9001\n";
  }
  auto r = config_load_file(path.string());
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(r->server.port, 9001);
  ASSERT_NE(config_origin(), nullptr);
  EXPECT_EQ(config_origin()->path, path.string());

  auto missing = config_load_file((dir.path() / "absent.toml").string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), base::EngineError::Kind::Io);

  {
    std::ofstream out(path, std::ios::binary);
    out << "a = \"\xFF\"\n";
  }
  auto bad = config_load_file(path.string());
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), base::EngineError::Kind::Io);
  EXPECT_EQ(bad.error().to_string(), "io error: stream did not contain valid UTF-8");

  EXPECT_EQ(config_absolute_path("/a/./b/../c.toml"), "/a/c.toml");
  EXPECT_TRUE(config_absolute_path("x.toml").starts_with("/"));
}

TEST(ConfigLoad, LoadFileReadsAndValidates) {
  test_util::TempDir dir;
  pid_t pid = ::fork();
  if (pid == 0) {
    load_file_scenario(dir);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace quorvyn::config

namespace quorvyn::config {
namespace {

TEST(ConfigLoad, MissingFieldPointsAtTheEntry) {
  EXPECT_EQ(load_error("[[sharding.nodes]]\naddress = \"h:1\"\n"),
            "TOML parse error at line 1, column 1\n"
            "  |\n"
            "1 | [[sharding.nodes]]\n"
            "  | ^^^^^^^^^^^^^^^^^^\n"
            "missing field `id`\n");
}

}  // namespace
}  // namespace quorvyn::config
