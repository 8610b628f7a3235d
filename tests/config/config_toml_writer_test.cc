#include "config/config_toml_writer.h"

#include <gtest/gtest.h>

#include "config/toml_writer.h"

namespace quorvyn::config {
namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ConfigTomlWriterTest, BuiltInConfigurationLayout) {
  auto text = config_serialize_toml(config_default());
  ASSERT_TRUE(text) << text.error().to_string();
  EXPECT_EQ(
      text->rfind("sync = []\ncache_refresh = []\nredaction = []\n\n[server]\nhost = \"127.0.0.1\"\nport = 8427\n", 0),
      0u);
  const std::string tail =
      "\n[time_travel]\ndatabases = []\ninterval_s = 3600\nkeep_s = 86400\n\n[regions]\n\n[placement]\n\n"
      "[projections]\n";
  ASSERT_GE(text->size(), tail.size());
  EXPECT_EQ(text->substr(text->size() - tail.size()), tail);
  EXPECT_TRUE(contains(*text, "\n[cache_snapshot]\ninterval_secs = 0\ndatabases = [\"main\"]\nkeep = 5\n"));
  EXPECT_TRUE(contains(*text, "\n[index_advisor]\nauto_apply = false\ndatabases = []\n"));
  EXPECT_FALSE(contains(*text, "backup_dir"));
  EXPECT_FALSE(contains(*text, "wal_archive_dir"));
  EXPECT_FALSE(contains(*text, "encryption_key_file"));
  EXPECT_FALSE(contains(*text, "log_dir"));
  EXPECT_FALSE(contains(*text, "state_file"));
  EXPECT_FALSE(contains(*text, "join"));
  EXPECT_TRUE(contains(*text, "\n[region]\nmax_hops = 4\n\n[sharding]\n"));
  EXPECT_TRUE(contains(*text, "\n[sharding]\nenabled = false\nshards = 0\nnodes = []\nplacement = \"modulo\"\n"));
  EXPECT_TRUE(contains(*text, "peer_key_file = \"\"\npeers = []\n\n[replication.retention]\n"));
  EXPECT_FALSE(contains(*text, "[replication]\n"));
  EXPECT_TRUE(contains(*text, "\n[bridge.tls]\n"));
  EXPECT_TRUE(contains(*text, "allowed_origins = []\n\n[bridge.tls]\n"));
  EXPECT_EQ(*text, *config_serialize_toml(config_default()));
}

TEST(ConfigTomlWriterTest, ListsMapsAndOptionalKeys) {
  Config c = config_default();
  c.bridge.allowed_origins = {"https://a.example", "local"};
  c.storage.backup_dir = "";
  c.region.id = "eu";
  c.raft.peers = {{"n1", "h1:1", RaftPeerRole::Voter}, {"n2", "h2:1", RaftPeerRole::Learner}};
  c.raft.join = {"h1:1"};
  c.sharding.nodes = {{"s1", "a:1"}};
  c.regions["us"] = RegionEndpoint{"us:1", RegionRole::Primary, false, "", {}, {}, {}};
  c.regions["ap"] = RegionEndpoint{"ap:1", RegionRole::Replica, true, "ap.example", {}, {}, {}};
  c.regions["e u.x"] = RegionEndpoint{"eu:1", RegionRole::Replica, false, "", {}, {}, {}};
  c.placement["sql"] = ModulePlacementConfig{};
  auto text = config_serialize_toml(c);
  ASSERT_TRUE(text);
  EXPECT_TRUE(contains(*text, "allowed_origins = [\n    \"https://a.example\",\n    \"local\",\n]\n\n[bridge.tls]"));
  EXPECT_TRUE(contains(*text, "backup_dir = \"\"\n"));
  EXPECT_TRUE(contains(*text, "\n[region]\nid = \"eu\"\nmax_hops = 4\n"));
  EXPECT_TRUE(contains(*text,
                       "peer_key_file = \"\"\njoin = [\"h1:1\"]\n\n[[raft.peers]]\nid = \"n1\"\naddress = "
                       "\"h1:1\"\nrole = \"voter\"\n\n[[raft.peers]]\nid = \"n2\""));
  EXPECT_TRUE(contains(*text, "shards = 0\nplacement = \"modulo\"\n\n[[sharding.nodes]]\nid = \"s1\"\n"));
  auto ap = text->find("[regions.ap]");
  auto eu = text->find("[regions.\"e u.x\"]");
  auto us = text->find("[regions.us]");
  EXPECT_TRUE(ap < eu && eu < us) << *text;
  EXPECT_TRUE(contains(*text,
                       "[regions.ap]\nendpoint = \"ap:1\"\nrole = \"replica\"\ntls = true\nserver_name = "
                       "\"ap.example\"\n"));
  EXPECT_TRUE(contains(*text, "[regions.us]\nendpoint = \"us:1\"\nrole = \"primary\"\ntls = false\n\n"));
  EXPECT_TRUE(contains(*text, "[placement.sql]\nreplicas = []\n"));
  EXPECT_FALSE(contains(*text, "\n[regions]\n"));
}

TEST(ConfigTomlWriterTest, TooLargeIntegerFailsTheWholeWrite) {
  Config c = config_default();
  c.resources.max_memory_mb = 9223372036854775808ull;
  auto text = config_serialize_toml(c);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().to_string(), "configuration error: out-of-range value for u64 type");
  c.resources.max_memory_mb = 9223372036854775807ull;
  EXPECT_TRUE(config_serialize_toml(c));
}

TEST(ConfigTomlWriterTest, RedactedDump) {
  Config c = config_default();
  c.security.default_admin_password = "hunter2";
  auto text = config_dump_redacted(c);
  ASSERT_TRUE(text);
  EXPECT_FALSE(contains(*text, "hunter2"));
  EXPECT_TRUE(contains(*text,
                       "default_admin_user = \"admin\"\n# never printed; set it in your own config file, or use "
                       "`auth init-admin`\ndefault_admin_password = \"<redacted>\"\n\n[security.login_rate_limit]\n"));
  EXPECT_FALSE(contains(*config_dump_redacted(config_default()), "plume"));
}

TEST(TomlWriterTest, StringForms) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"tab\there", "\"tab\\there\""},
      {"C:\\data\\x", "'C:\\data\\x'"},
      {"say \"hi\"", "'say \"hi\"'"},
      {"it's \"x\"", "\"\"\"it's \"x\"\"\"\""},
      {"a\nb", "\"\"\"\na\nb\"\"\""},
      {"it's \\ \"\"\"", "'''it's \\ \"\"\"'''"},
      {"bell\x07", "\"bell\\u0007\""},
      {"'''\\\"\"\"", "\"'''\\\\\\\"\\\"\\\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(toml_string_text(c.in), c.out) << c.in;
}

TEST(TomlWriterTest, KeyForms) {
  EXPECT_EQ(toml_key_text("plain_key-1"), "plain_key-1");
  EXPECT_EQ(toml_key_text(""), "\"\"");
  EXPECT_EQ(toml_key_text("a.b"), "\"a.b\"");
  EXPECT_EQ(toml_key_text("a\"b"), "'a\"b'");
  EXPECT_EQ(toml_key_text("a'\"b"), "\"a'\\\"b\"");
}

}  // namespace
}  // namespace quorvyn::config
