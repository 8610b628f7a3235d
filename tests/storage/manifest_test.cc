#include "storage/manifest.h"

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "storage/segment.h"
#include "test_util/temp_dir.h"

namespace quorvyn::storage {
namespace {

TEST(ManifestTest, DefaultManifestTextIsExact) {
  EXPECT_EQ(storage_manifest_to_json(storage_default_manifest()),
            "{\n  \"version\": 1,\n  \"segments\": [\n    1\n  ],\n  \"next_id\": 2\n}");
  EXPECT_EQ(storage_manifest_to_json(Manifest{1, {}, 2}),
            "{\n  \"version\": 1,\n  \"segments\": [],\n  \"next_id\": 2\n}");
}

TEST(ManifestTest, ReadersAcceptOtherForms) {
  struct Case {
    std::string text;
    Manifest want;
  } cases[] = {
      {"[1, [1], 2]", storage_default_manifest()},
      {"  {\"next_id\": 4, \"extra\": {\"a\": 1}, \"segments\": [3, 1], \"version\": 0}\n", Manifest{0, {3, 1}, 4}},
  };
  for (const auto& c : cases) {
    auto m = storage_manifest_from_json(c.text);
    ASSERT_TRUE(m) << c.text << ": " << m.error().message();
    EXPECT_EQ(*m, c.want);
  }
}

TEST(ManifestTest, RefusalsCarryExactMessages) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {R"({"version":1,"segments":[],"next_id":1})",
       "bad manifest: it lists no segments, so the store has no active segment"},
      {R"({"version":1,"segments":[1,1],"next_id":0})",
       "bad manifest: segment 1 is listed more than once; recovery would replay it twice and compaction would unlink "
       "a segment it still lists"},
      {R"({"version":1,"segments":[1,2],"next_id":2})",
       "bad manifest: next_id is 2 but segment 2 already exists; the next segment roll would truncate a live segment "
       "to zero bytes"},
      {R"({"version":256,"segments":[1],"next_id":2})", "bad manifest: invalid value: integer `256`, expected u8"},
      {R"({"version":1,"segments":[1]})", "bad manifest: missing field `next_id`"},
      {R"({"version":1,"version":1,"segments":[1],"next_id":2})", "bad manifest: duplicate field `version`"},
      {R"({"version":1,"segments":["1"],"next_id":2})", "bad manifest: invalid type: string \"1\", expected u64"},
      {R"({"version":2,"segments":[1],"next_id":2})",
       "bad manifest: version 2 is newer than this build understands (it reads up to version 1); open this data dir "
       "with a newer build"},
  };
  for (const auto& c : cases) {
    auto m = storage_manifest_from_json(c.text);
    ASSERT_FALSE(m) << c.text;
    EXPECT_EQ(m.error().kind(), base::EngineError::Kind::Storage);
    EXPECT_EQ(m.error().message(), c.message);
  }
  auto trailing = storage_manifest_from_json(R"({"version":1,"segments":[1],"next_id":2} x)");
  ASSERT_FALSE(trailing);
  EXPECT_TRUE(trailing.error().message().starts_with("bad manifest: "));
}

TEST(ManifestTest, WriteReadRoundTripAndMissingFile) {
  test_util::TempDir dir;
  auto path = storage_manifest_path(dir.path());
  auto absent = storage_read_manifest(path);
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());

  Manifest m{1, {5, 3, 7}, 9};
  ASSERT_TRUE(storage_write_manifest(m, path));
  auto back = storage_read_manifest(path);
  ASSERT_TRUE(back && back->has_value());
  EXPECT_EQ(**back, m);
  EXPECT_FALSE(platform::file_exists(dir.path() / "quorvyn.manifest.tmp"));

  ASSERT_TRUE(platform::write_file_atomic(path, "{not json"));
  auto bad = storage_read_manifest(path);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind(), base::EngineError::Kind::Storage);
}

TEST(SegmentTest, PathsAndReads) {
  std::filesystem::path d = "/data";
  EXPECT_EQ(storage_segment_path(d, 1), "/data/segments/0000000000000001.qlog");
  EXPECT_EQ(storage_segment_path(d, 0), "/data/segments/0000000000000000.qlog");
  EXPECT_EQ(storage_segment_file_name(12345678901234567ull), "12345678901234567.qlog");

  test_util::TempDir dir;
  ASSERT_TRUE(platform::create_directories(dir.path() / "segments"));
  auto missing = storage_segment_read_all(dir.path(), 4);
  ASSERT_TRUE(missing);
  EXPECT_FALSE(missing->has_value());
  ASSERT_TRUE(platform::write_file_atomic(storage_segment_path(dir.path(), 4), "abc"));
  EXPECT_EQ(**storage_segment_read_all(dir.path(), 4), "abc");
  ASSERT_TRUE(storage_remove_path(storage_segment_path(dir.path(), 4)));
  EXPECT_FALSE(platform::file_exists(storage_segment_path(dir.path(), 4)));
}

}  // namespace
}  // namespace quorvyn::storage
