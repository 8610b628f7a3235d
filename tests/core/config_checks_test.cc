#include "core/config_checks.h"

#include <gtest/gtest.h>

#include "config/config_changes.h"
#include "protocol/roles.h"

namespace quorvyn::core {
namespace {

TEST(ConfigChecks, ChatModelRule) {
  struct Case {
    std::string url, model;
    std::optional<std::string> want;
  };
  const std::string scheme = "[chat_model] url is an http:// endpoint (a local or in-network model server)";
  const Case cases[] = {
      {"", "", std::nullopt},
      {"", "m", std::nullopt},
      {"http://localhost:11434", "llama", std::nullopt},
      {"http://localhost:11434", "", "[chat_model] needs `model`"},
      {"HTTP://localhost", "m", scheme},
      {"ftp://host", "m", scheme},
      {"localhost:80", "m", scheme},
      // Kept open to TLS so the model server's key is never sent in clear.
      {"https://models.internal", "m", std::nullopt},
  };
  for (const auto& c : cases) {
    config::ChatModelConfig cfg;
    cfg.url = c.url;
    cfg.model = c.model;
    EXPECT_EQ(config_chat_model_rule(cfg), c.want) << c.url;
  }
}

TEST(ConfigChecks, ChangedSettingsPaths) {
  using nlohmann::json;
  struct Case {
    json a, b;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {json::parse(R"({"server":{"port":8427,"host":"a"}})"),
       json::parse(R"({"server":{"port":9000,"host":"a"}})"),
       {"server.port"}},
      {json::parse(R"({"x":1})"), json::parse(R"({"x":1,"n":null})"), {}},
      {json::parse(R"({"x":1})"), json::parse(R"({"x":1,"n":0})"), {"n"}},
      {json::parse(R"({"b":1,"a":1})"), json::parse(R"({"b":2,"a":2})"), {"a", "b"}},
      {json::parse(R"({"l":[1,2]})"), json::parse(R"({"l":[1,3]})"), {"l"}},
      {json::parse(R"({"o":{"k":1}})"), json::parse(R"({"o":5})"), {"o"}},
      {json(1), json(2), {""}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> out;
    config::config_json_changed_paths("", c.a, c.b, out);
    EXPECT_EQ(out, c.want) << c.a.dump() << " -> " << c.b.dump();
  }
}

TEST(ConfigChecks, ProjectListingSortedByteOrderWithCopies) {
  protocol::proto_install_projects({{"beta", {"b2", "b1"}}, {"Alpha", {}}, {"alpha", {"a"}}});
  auto list = project_table_list();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].first, "Alpha");
  EXPECT_TRUE(list[0].second.empty());
  EXPECT_EQ(list[1].first, "alpha");
  EXPECT_EQ(list[2], (std::pair<std::string, std::vector<std::string>>{"beta", {"b2", "b1"}}));
  protocol::proto_install_projects({});
  EXPECT_TRUE(project_table_list().empty());
}

}  // namespace
}  // namespace quorvyn::core
