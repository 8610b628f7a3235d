#include "core/config/config_load.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/config/config_toml_writer.h"
#include "test_util/temp_dir.h"

namespace quorvyn::core {
namespace {

// The message of a failed load (the text after "configuration error: ").
std::string load_error(std::string_view text) {
  auto r = config_parse_toml(text);
  if (r) return "<loaded>";
  EXPECT_EQ(r.error().kind(), EngineError::Kind::Config);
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
}  // namespace quorvyn::core
