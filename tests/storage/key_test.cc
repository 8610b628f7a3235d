#include "storage/key.h"

#include <gtest/gtest.h>

namespace quorvyn::storage {
namespace {

using namespace std::string_literals;

TEST(KeyTest, EncodesLayoutsWithExactLengths) {
  StorageKey k{"db", DataModel::Document, "users", "k\0x"s};
  EXPECT_EQ(storage_encode_key(k),
            "\x02"
            "db\0users\0k\0x"s);
  EXPECT_EQ(storage_encode_frame_key(k), "db\0users\0k\0x"s);
  EXPECT_EQ(storage_encode_namespace_prefix(DataModel::Document, "db", "users"),
            "\x02"
            "db\0users\0"s);
  EXPECT_EQ(storage_encode_database_prefix(DataModel::SystemRecord, "db"),
            "\x0a"
            "db\0"s);
  EXPECT_EQ(storage_encode_key(k).size(), 3 + 2 + 5 + 3u);
}

TEST(KeyTest, RoundTripsEveryModelAndNulKeys) {
  for (int m = 0; m < kDataModelCount; ++m) {
    StorageKey k{"d\xC3\xA9", static_cast<DataModel>(m), "", "\0\0\0"s};
    auto back = storage_decode_key(storage_encode_key(k));
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(*back, k);
    EXPECT_EQ(data_model_from_name(data_model_name(k.model)), k.model);
  }
  auto empty_key = storage_decode_key(
      "\x01"
      "a\0b\0"s);
  ASSERT_TRUE(empty_key);
  EXPECT_EQ(empty_key->key, "");
  EXPECT_EQ(empty_key->ns, "b");
}

TEST(KeyTest, DecodeFailuresCarryExactMessages) {
  struct Case {
    std::string input;
    std::string message;
  } cases[] = {
      {"", "empty index key"},
      {"\x01", "malformed key: missing db separator"},
      {"\x01"
       "db"s,
       "malformed key: missing db separator"},
      {"\x01\0"s, "malformed key: missing ns separator"},
      {"\x01"
       "db\0ns"s,
       "malformed key: missing ns separator"},
      {"\0\0\0"s, "unknown model tag 0"},
      {"\x0b\0\0"s, "unknown model tag 11"},
  };
  for (const auto& c : cases) {
    auto r = storage_decode_key(c.input);
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error().kind(), base::EngineError::Kind::Storage);
    EXPECT_EQ(r.error().message(), c.message);
  }
  auto all_empty = storage_decode_key("\x01\0\0"s);
  ASSERT_TRUE(all_empty);
  EXPECT_EQ(*all_empty, (StorageKey{"", DataModel::SqlRow, "", ""}));
}

TEST(KeyTest, InvalidUtf8DecodesLossilyButIsRefusedWhenBuilt) {
  std::string encoded =
      "\x01"
      "a\xFF"
      "b\0n\0k"s;
  auto r = storage_decode_key(encoded);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->database,
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_NE(storage_encode_key(*r), encoded);

  auto made = StorageKey::make("a\xFF", DataModel::SqlRow, "n", "k");
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().message(), "invalid storage key: database is not valid UTF-8");
  auto ns_bad = StorageKey::make("a", DataModel::SqlRow, "\xED\xA0\x80", "k");  // a surrogate
  ASSERT_FALSE(ns_bad);
  EXPECT_EQ(ns_bad.error().message(), "invalid storage key: namespace is not valid UTF-8");
  EXPECT_TRUE(StorageKey::make("\xF0\x9F\x98\x80", DataModel::SqlRow, "", "\xFF"));
}

TEST(KeyTest, LossyConversionReplacesMaximalSubparts) {
  EXPECT_EQ(storage_utf8_lossy("\xE2\x82"), "\xEF\xBF\xBD");              // cut 3-byte sequence: one U+FFFD
  EXPECT_EQ(storage_utf8_lossy("\xC0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong: each byte
  EXPECT_EQ(storage_utf8_lossy("a\xF4\x90z"), "a\xEF\xBF\xBD\xEF\xBF\xBDz");
}

TEST(KeyTest, CheckPartsRefusesNulDatabaseFirst) {
  auto both = storage_check_key_parts("a\0b"s, "c\0d"s);
  ASSERT_FALSE(both);
  EXPECT_EQ(both.error().message(), "invalid storage key: database must not contain a NUL byte (0x00)");
  auto ns = storage_check_key_parts("ab", "c\0d"s);
  ASSERT_FALSE(ns);
  EXPECT_EQ(ns.error().message(), "invalid storage key: namespace must not contain a NUL byte (0x00)");
  EXPECT_TRUE(storage_check_key_parts("", ""));
}

TEST(KeyTest, NamespacePrefixSelectsExactlyItsNamespace) {
  auto prefix = storage_encode_namespace_prefix(DataModel::SqlRow, "db", "t");
  auto starts = [&](const StorageKey& k) { return storage_encode_key(k).starts_with(prefix); };
  EXPECT_TRUE(starts({"db", DataModel::SqlRow, "t", "1"}));
  EXPECT_TRUE(starts({"db", DataModel::SqlRow, "t", ""}));
  EXPECT_FALSE(starts({"db", DataModel::SqlRow, "t2", "1"}));
  EXPECT_FALSE(starts({"db2", DataModel::SqlRow, "t", "1"}));
  EXPECT_FALSE(starts({"db", DataModel::Document, "t", "1"}));
}

TEST(KeyTest, KeyOrderMatchesEncodedByteOrder) {
  std::vector<StorageKey> keys = {
      {"a", DataModel::SqlRow, "t", "\xFF"}, {"ab", DataModel::SqlRow, "", ""}, {"a", DataModel::SqlRow, "t", ""},
      {"", DataModel::Document, "", ""},     {"a", DataModel::SqlRow, "", "z"},
  };
  for (const auto& x : keys) {
    for (const auto& y : keys) {
      EXPECT_EQ(x < y, storage_encode_key(x) < storage_encode_key(y));
    }
  }
}

}  // namespace
}  // namespace quorvyn::storage
