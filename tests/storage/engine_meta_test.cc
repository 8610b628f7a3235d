#include "storage/engine_meta.h"

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "test_util/temp_dir.h"

namespace quorvyn::storage {
namespace {

TEST(EngineMetaTest, WritesFixedLayoutAndReadsBack) {
  test_util::TempDir dir;
  EngineMeta m{"append-log-v1", 3, "0.1.0-rc.3", false, std::nullopt, std::nullopt, 1};
  ASSERT_TRUE(storage_write_engine_meta(dir.path(), m));
  ASSERT_TRUE(storage_write_engine_meta(dir.path(), m));
  EXPECT_FALSE(platform::file_exists(dir.path() / "engine.json.tmp"));
  EXPECT_EQ(*platform::read_file(dir.path() / "engine.json"),
            "{\n  \"engine\": \"append-log-v1\",\n  \"format_version\": 3,\n  \"created_with\": \"0.1.0-rc.3\",\n"
            "  \"encrypted\": false,\n  \"key_check\": null,\n  \"wrapped_dek\": null,\n  \"key_version\": 1\n}");
  auto back = storage_read_engine_meta(dir.path());
  ASSERT_TRUE(back && *back);
  EXPECT_EQ(**back, m);
  test_util::TempDir empty;
  EXPECT_FALSE(*storage_read_engine_meta(empty.path()));
}

TEST(EngineMetaTest, ParsesDefaultsAndRejectsBadFiles) {
  auto m = storage_parse_engine_meta(R"({"engine":"e","format_version":1,"created_with":"x","extra":5})");
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->encrypted);
  EXPECT_FALSE(m->key_check);
  EXPECT_EQ(m->key_version, 1u);
  auto arr = storage_parse_engine_meta(R"(["e", 3, "x", true, "kc"])");
  ASSERT_TRUE(arr);
  EXPECT_TRUE(arr->encrypted);
  EXPECT_EQ(arr->key_check, "kc");

  struct Case {
    const char* text;
    const char* needle;
  };
  for (const Case& c :
       {Case{R"({"engine":"a","engine":"b","format_version":1,"created_with":"x"})", "duplicate field `engine`"},
        Case{R"({"engine":"a","format_version":1})", "missing field `created_with`"},
        Case{R"({"engine":"a","format_version":-1,"created_with":"x"})", "expected u32"},
        Case{R"({"engine":"a","format_version":1,"created_with":"x"} x)", ""}}) {
    auto r = storage_parse_engine_meta(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().kind(), base::EngineError::Kind::Storage);
    EXPECT_EQ(r.error().message().rfind("bad engine.json: ", 0), 0u) << r.error().message();
    EXPECT_NE(r.error().message().find(c.needle), std::string::npos) << r.error().message();
  }
}

TEST(EngineMetaTest, EnableV2Frames) {
  test_util::TempDir dir;
  auto none = storage_enable_v2_frames(dir.path());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(),
            "no engine.json in `" + dir.path().string() + "`: open the store once before enabling V2 frames");

  EngineMeta m{"append-log-v1", 1, "old", false, std::nullopt, std::nullopt, 7};
  ASSERT_TRUE(storage_write_engine_meta(dir.path(), m));
  ASSERT_TRUE(storage_enable_v2_frames(dir.path()));
  m.format_version = 3;
  EXPECT_EQ(**storage_read_engine_meta(dir.path()), m);

  m.format_version = 4;
  ASSERT_TRUE(storage_write_engine_meta(dir.path(), m));
  std::string before = *platform::read_file(dir.path() / "engine.json");
  auto refused = storage_enable_v2_frames(dir.path());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "`" + dir.path().string() +
                                           "` declares storage format v4 but this build understands at most v3; "
                                           "refusing to modify it");
  EXPECT_EQ(*platform::read_file(dir.path() / "engine.json"), before);
}

}  // namespace
}  // namespace quorvyn::storage
