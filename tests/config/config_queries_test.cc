#include <gtest/gtest.h>

#include "config/config_queries.h"
#include "config/config_text.h"

namespace quorvyn::config {
namespace {

TEST(ConfigLoopback, Table) {
  struct Case {
    const char* host;
    bool loopback;
  };
  const Case cases[] = {
      {"localhost", true},
      {"LocalHost", true},
      {"LOCALHOST", true},
      {"127.0.0.1", true},
      {"127.255.255.254", true},
      {"127.0.0.0", true},
      {"::1", true},
      {"[::1]", true},
      {" [::1] ", true},
      {"\t127.0.0.1\n", true},
      {"0:0:0:0:0:0:0:1", true},
      {"0000:0000:0000::0001", true},
      {"::0:1", true},
      {"0.0.0.0", false},
      {"127.0.0.01", false},
      {"0127.0.0.1", false},
      {"127.0.0", false},
      {"127.0.0.1.", false},
      {"127.0.0.256", false},
      {"::ffff:127.0.0.1", false},
      {"localhost.", false},
      {"localhost.localdomain", false},
      {"", false},
      {"   ", false},
      {"[", false},
      {"[::1", false},
      {"::1]", false},
      {"::", false},
      {"::2", false},
      {"::1%lo", false},
      {"1::1", false},
      {"0:0:0:0:0:0:0:0:1", false},
      {"::0:0:0:0:0:0:0:1", false},
      {":::1", false},
      {"::1::", false},
      {"00000::1", false},
      {"example.com", false},
      {"10.0.0.5", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(config_is_loopback_host(c.host), c.loopback) << '"' << c.host << '"';
  }
}

TEST(ConfigQueries, EffectiveIdsPreferTheRegionSection) {
  Config c = config_default();
  EXPECT_EQ(config_effective_region_id(c), "local");
  EXPECT_EQ(config_effective_node_id(c), "local-node");
  c.region.id = "";
  c.region.node_id = "n7";
  EXPECT_EQ(config_effective_region_id(c), "");  // given but empty is a value
  EXPECT_EQ(config_effective_node_id(c), "n7");
}

TEST(ConfigQueries, KnownRegions) {
  Config c = config_default();
  EXPECT_TRUE(config_is_known_region(c, "local"));
  EXPECT_FALSE(config_is_known_region(c, "eu"));
  c.regions["eu"].endpoint = "eu.example:8427";
  EXPECT_TRUE(config_is_known_region(c, "eu"));
  EXPECT_FALSE(config_is_known_region(c, "EU"));
  c.region.id = "us";
  EXPECT_TRUE(config_is_known_region(c, "us"));
  EXPECT_FALSE(config_is_known_region(c, "local"));
}

TEST(ConfigQueries, BindExposureNamesTheFirstReachableListener) {
  Config c = config_default();
  EXPECT_FALSE(config_check_bind_exposure(c).has_value());
  c.bridge.host = "0.0.0.0";  // disabled bridge does not count
  EXPECT_FALSE(config_check_bind_exposure(c).has_value());
  c.bridge.enabled = true;
  EXPECT_EQ(config_check_bind_exposure(c), "[bridge] host = \"0.0.0.0\"");
  c.server.host = "0.0.0.0";
  EXPECT_EQ(config_check_bind_exposure(c), "[server] host = \"0.0.0.0\"");
  c = config_default();
  c.observability.host = "0.0.0.0";  // the probe listener is not considered
  EXPECT_FALSE(config_check_bind_exposure(c).has_value());
}

TEST(ConfigQueries, DefaultAdminExposure) {
  Config c = config_default();
  c.security.allow_default_admin = true;
  EXPECT_FALSE(config_check_default_admin_exposure(c));  // loopback only
  c.server.host = "192.0.2.10";
  EXPECT_TRUE(config_check_default_admin_exposure(c));
  c.security.default_admin_password = "<redacted>";
  EXPECT_TRUE(config_check_default_admin_exposure(c));
  c.security.default_admin_password = "";
  EXPECT_TRUE(config_check_default_admin_exposure(c));
  c.security.default_admin_password = "plume ";  // any other text is a real password
  EXPECT_FALSE(config_check_default_admin_exposure(c));
  c.security.default_admin_password = "plume";
  c.security.allow_default_admin = false;
  EXPECT_FALSE(config_check_default_admin_exposure(c));
}

TEST(ConfigQueries, BackupDir) {
  StorageConfig s = config_storage_defaults();
  EXPECT_EQ(config_backup_dir(s), std::filesystem::path("./data/backups"));
  s.data_dir = "/var/q/";
  EXPECT_EQ(config_backup_dir(s), std::filesystem::path("/var/q/backups"));
  s.data_dir = "";
  EXPECT_EQ(config_backup_dir(s), std::filesystem::path("backups"));
  s.backup_dir = " \t";
  EXPECT_EQ(config_backup_dir(s), std::filesystem::path("backups"));
  s.backup_dir = " /b ";  // used as configured, untrimmed
  EXPECT_EQ(config_backup_dir(s), std::filesystem::path(" /b "));
}

TEST(ConfigQueries, RetentionSummary) {
  EventRetentionConfig r;
  EXPECT_EQ(config_retention_summary(r), "keep last 250000 events and 7d (checked every 60s)");
  r.max_events = 0;
  r.max_age_secs = 5400;
  EXPECT_EQ(config_retention_summary(r), "keep 90m (checked every 60s)");
  r.max_age_secs = 90;
  EXPECT_EQ(config_retention_summary(r), "keep 90s (checked every 60s)");
  r.max_age_secs = 7200;
  EXPECT_EQ(config_retention_summary(r), "keep 2h (checked every 60s)");
  r.max_age_secs = 86400;
  r.interval_secs = 5;
  EXPECT_EQ(config_retention_summary(r), "keep 1d (checked every 5s)");
  r.enabled = false;
  EXPECT_EQ(config_retention_summary(r), "off");
}

TEST(ConfigQueries, RaftPeers) {
  RaftConfig raft;
  raft.peers = {{"b", "b:1", RaftPeerRole::Voter},
                {"a", "a:1", RaftPeerRole::Voter},
                {"c", "c:1", RaftPeerRole::Learner},
                {"a", "a:2", RaftPeerRole::Voter}};
  EXPECT_EQ(config_raft_voter_ids(raft), (std::set<std::string>{"a", "b"}));
  const auto others = config_raft_other_peers(raft, "a");
  ASSERT_EQ(others.size(), 2u);
  EXPECT_EQ(others[0].id, "b");
  EXPECT_EQ(others[1].id, "c");
  EXPECT_EQ(others[1].role, RaftPeerRole::Learner);
  EXPECT_TRUE(config_raft_voter_ids(RaftConfig{}).empty());
}

TEST(ConfigQueries, LocalOrigins) {
  struct Case {
    const char* origin;
    bool local;
  };
  const Case cases[] = {
      {"http://localhost:8080", true},
      {"https://127.0.0.1", true},
      {"http://[::1]:8080", true},
      {"http://localhost:99999", true},  // no range test
      {"http://tauri.localhost", true},
      {"http://localhost/", false},
      {"http://localhost:", false},
      {"http://localhost:123456", false},
      {"http://LOCALHOST", false},
      {"http://localhost.evil.com", false},
      {"http://user@localhost", false},
      {"ftp://localhost", false},
      {"localhost", false},
      {"http://", false},
      {"http://localhost:80a", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(config_is_local_origin(c.origin), c.local) << c.origin;
  }
}

TEST(ConfigText, TrimAndBlank) {
  EXPECT_EQ(config_trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(config_trim("\u00a0\u3000x\u2028"), "x");  // Unicode White_Space too
  EXPECT_EQ(config_trim("\u200bx"), "\u200bx");        // zero-width space is not White_Space
  EXPECT_TRUE(config_is_blank(""));
  EXPECT_TRUE(config_is_blank(" \u0085 "));
  EXPECT_FALSE(config_is_blank(" . "));
  EXPECT_EQ(config_trim("\xff "), "\xff");  // invalid bytes are kept
}

TEST(ConfigText, QuoteDebug) {
  EXPECT_EQ(config_quote_debug("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(config_quote_debug(std::string_view("\t\r\n\0", 4)), "\"\\t\\r\\n\\0\"");
  EXPECT_EQ(config_quote_debug("\x1b\u200b\u00e9"), "\"\\u{1b}\\u{200b}\u00e9\"");
  EXPECT_EQ(config_quote_debug("a\u00a0b c\u2028"), "\"a\\u{a0}b c\\u{2028}\"");
}

}  // namespace
}  // namespace quorvyn::config
