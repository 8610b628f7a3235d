#include "core/config_checks.h"

#include <gtest/gtest.h>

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
    ChatModelConfig cfg;
    cfg.url = c.url;
    cfg.model = c.model;
    EXPECT_EQ(config_chat_model_rule(cfg), c.want) << c.url;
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
