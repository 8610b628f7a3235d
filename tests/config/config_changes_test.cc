#include "config/config_changes.h"

#include <gtest/gtest.h>

#include "config/config.h"
#include "config/config_json.h"

namespace quorvyn::config {
namespace {

std::vector<std::string> changes(const Config& before, const Config& after) {
  std::vector<std::string> out;
  config_json_changed_paths("", config_to_json(before), config_to_json(after), out);
  return out;
}

using Paths = std::vector<std::string>;

TEST(ConfigChangesTest, PathsInByteOrderAndArraysWhole) {
  const Config base = config_default();
  EXPECT_EQ(changes(base, base), Paths{});

  Config c = base;
  c.server.rate_limit_per_sec = 10;
  c.bridge.port = 9000;
  EXPECT_EQ(changes(base, c), (Paths{"bridge.port", "server.rate_limit_per_sec"}));

  c = base;
  c.sync.push_back(config_sync_rule_defaults());
  EXPECT_EQ(changes(base, c), Paths{"sync"});
  Config d = c;
  d.sync[0].poll_ms = 5;
  EXPECT_EQ(changes(c, d), Paths{"sync"});

  c = base;
  c.storage.backup_dir = "/b";
  EXPECT_EQ(changes(base, c), Paths{"storage.backup_dir"});
  EXPECT_EQ(changes(c, base), Paths{"storage.backup_dir"});

  c = base;
  c.regions["eu"] = RegionEndpoint{"eu:1", RegionRole::Replica, false, "", {}, {}, {}};
  EXPECT_EQ(changes(base, c), Paths{"regions.eu"});
  d = c;
  d.regions["eu"].tls = true;
  EXPECT_EQ(changes(c, d), Paths{"regions.eu.tls"});

  c = base;
  c.security.default_admin_password = "secret";
  c.security.login_rate_limit.max_failures = 9;
  EXPECT_EQ(changes(base, c), (Paths{"security.default_admin_password", "security.login_rate_limit.max_failures"}));
}

TEST(ConfigChangesTest, NonObjectSideReportsTheWhole) {
  std::vector<std::string> out;
  config_json_changed_paths("", nullptr, config_to_json(config_default()), out);
  EXPECT_EQ(out, Paths{""});
  out.clear();
  config_json_changed_paths("", nlohmann::json::parse("{\"a\":1}"), nlohmann::json::parse("{\"a\":1.0}"), out);
  EXPECT_EQ(out, Paths{"a"});
}

}  // namespace
}  // namespace quorvyn::config
