#include <gtest/gtest.h>

#include "sql/storage/key_codec_marker.h"
#include "storage/memory_storage.h"

namespace quorvyn::sql {
namespace {

void store_raw(storage::Storage& s, std::string payload) {
  storage::StorageValue v;
  v.payload = std::move(payload);
  v.version = 1;
  ASSERT_TRUE(s.put(sql_key_codec_marker_key("db"), std::move(v)).has_value());
}

std::string gate_error(storage::Storage& s) {
  auto r = sql_key_codec_read_guard(s, "db");
  if (r) return "";
  EXPECT_EQ(r.error().kind(), base::EngineError::Kind::Storage);
  return r.error().message();
}

TEST(SqlKeyCodecMarkerTest, GateAnswers) {
  auto s = storage::MemoryStorage::create();
  EXPECT_EQ(sql_key_codec_read_guard(*s, "db").value(), false);
  ASSERT_TRUE(sql_key_codec_marker_write(*s, "db", KeyCodecMeta{2, KeyCodecState::Settled, 0, 0, {}}).has_value());
  EXPECT_EQ((*s->get(sql_key_codec_marker_key("db")))->payload, R"({"codec_version":2,"state":"settled"})");
  EXPECT_EQ(sql_key_codec_read_guard(*s, "db").value(), true);
  KeyCodecMeta migrating{1, KeyCodecState::Migrating, 1, 2, {}};
  ASSERT_TRUE(sql_key_codec_marker_write(*s, "db", migrating).has_value());
  EXPECT_EQ(sql_key_codec_read_guard(*s, "db").value(), false);
  migrating.tables_done = {"a", "b"};
  ASSERT_TRUE(sql_key_codec_marker_write(*s, "db", migrating).has_value());
  const std::string json = (*s->get(sql_key_codec_marker_key("db")))->payload;
  EXPECT_EQ(json, R"({"codec_version":1,"state":"migrating","from":1,"to":2,"tables_done":["a","b"]})");
  EXPECT_EQ(*sql_key_codec_marker_from_json(json), migrating);
  EXPECT_EQ(gate_error(*s),
            "database `db` has an unfinished SQL key-codec migration from v1 to v2: 2 table(s) were already rewritten, "
            "so reading the database with the v1 codec would silently return wrong or empty results for them. Re-run "
            "the migration to completion, or restore from a backup.");
}

TEST(SqlKeyCodecMarkerTest, RefusesWhatItCannotInterpret) {
  auto s = storage::MemoryStorage::create();
  for (const char* bad : {"not json", R"({"state":"settled"})", R"({"codec_version":1,"state":"migrating","from":1})",
                          R"({"codec_version":1,"state":"paused"})"}) {
    store_raw(*s, bad);
    const std::string e = gate_error(*s);
    EXPECT_TRUE(e.starts_with("the SQL key-codec marker for database `db` is corrupt and cannot be interpreted ("))
        << e;
    EXPECT_TRUE(
        e.ends_with("). Refusing to open rather than guess which encoding its keys use; restore from a backup."))
        << e;
  }
  store_raw(*s, R"({"codec_version":3,"state":"settled"})");
  EXPECT_EQ(gate_error(*s),
            "database `db` uses SQL key codec v3 but this build understands at most v2. Refusing to open: reading its "
            "keys with an older codec would silently return wrong or empty results. Upgrade the server.");
  store_raw(*s, R"( { "state" : "migrating", "codec_version":1,"from":1,"to":3,"tables_done":[]})");
  EXPECT_EQ(gate_error(*s),
            "database `db` is mid-migration from SQL key codec v1 to v3, and this build understands at most v2. "
            "Refusing to open.");
  store_raw(*s, R"({"codec_version":0,"state":"settled"})");
  EXPECT_TRUE(sql_key_codec_marker_read(*s, "db").has_value());
  EXPECT_EQ(gate_error(*s),
            "database `db` declares SQL key codec v0, which this build              recognises but has no encoder for. "
            "Refusing rather than guessing.");
}

TEST(SqlKeyCodecMarkerTest, ReaderForms) {
  auto migrating = sql_key_codec_marker_from_json(
      R"({"tables_done":["a"],"state":1,"to":2,"note":{"x":[1]},"from":1,"codec_version":1})");
  ASSERT_TRUE(migrating) << migrating.error().message();
  EXPECT_EQ(*migrating, (KeyCodecMeta{1, KeyCodecState::Migrating, 1, 2, {"a"}}));
  // Members of the other state are not the marker's business.
  auto settled = sql_key_codec_marker_from_json(R"({"state":0,"from":"junk","codec_version":2})");
  ASSERT_TRUE(settled) << settled.error().message();
  EXPECT_EQ(*settled, (KeyCodecMeta{2, KeyCodecState::Settled, 0, 0, {}}));
  EXPECT_EQ(sql_key_codec_marker_to_json(KeyCodecMeta{1, KeyCodecState::Migrating, 1, 2, {}}),
            R"({"codec_version":1,"state":"migrating","from":1,"to":2,"tables_done":[]})");

  struct Case {
    std::string in;
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"({})", "missing field `codec_version` at line 1 column 2"},
      {R"({"state":"settled"})", "missing field `codec_version` at line 1 column 19"},
      {R"({"codec_version":1})", "missing field `state` at line 1 column 19"},
      {R"({"codec_version":1,"state":"migrating","to":2,"tables_done":[]})", "missing field `from`"},
      {R"({"codec_version":1,"state":"Settled"})", "unknown variant `Settled`, expected `settled` or `migrating`"},
      {R"({"codec_version":1,"state":5})", "invalid value: integer `5`, expected variant index 0 <= i < 2"},
      {R"({"codec_version":1,"codec_version":1,"state":"settled"})", "duplicate field `codec_version`"},
      {R"({"codec_version":-1,"state":"settled"})", "invalid value: integer `-1`, expected u32"},
      {R"([1,"settled"])", "invalid type: sequence, expected struct KeyCodecMeta"},
      {R"({"codec_version":1,"state":"settled"} {})", "trailing characters"},
  };
  for (const auto& c : cases) {
    auto r = sql_key_codec_marker_from_json(c.in);
    ASSERT_FALSE(r) << c.in;
    EXPECT_TRUE(r.error().message().starts_with(c.message)) << c.in << ": " << r.error().message();
  }
  auto s = storage::MemoryStorage::create();
  store_raw(*s, R"({"codec_version":1,"state":"migrating"})");
  EXPECT_EQ(gate_error(*s),
            "the SQL key-codec marker for database `db` is corrupt and cannot be interpreted (missing field `from` at "
            "line 1 column 39). Refusing to open rather than guess which encoding its keys use; restore from a "
            "backup.");
}

}  // namespace
}  // namespace quorvyn::sql
