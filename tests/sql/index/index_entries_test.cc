#include <gtest/gtest.h>

#include "sql/index/index_entries.h"
#include "storage/memory_storage.h"

namespace quorvyn::sql {
namespace {

void commit_all(storage::Storage& s, base::Result<std::vector<WriteIntent>> w) {
  ASSERT_TRUE(w.has_value()) << w.error().message();
  ASSERT_TRUE(sql_storage_commit_writes(s, std::move(*w)).has_value());
}

std::string pk(int i) { return *sql_key_value_encode(SqlValue::from_int(i)); }

TEST(SqlIndexEntriesTest, EntriesGuardsAndLookups) {
  for (bool binary : {true, false}) {
    auto s = storage::MemoryStorage::create();
    SqlIndexSchema uniq{"db", "t", "u", {"c"}, true};
    SqlIndexSchema plain{"db", "t", "p", {"c"}, false};
    EXPECT_TRUE(sql_index_entries_for_insert(uniq, SqlValue::null(), pk(1), binary)->empty());
    EXPECT_TRUE(sql_index_entries_for_delete(uniq, SqlValue::null(), pk(1), binary).empty());
    auto ins = sql_index_entries_for_insert(uniq, SqlValue::from_text("a"), pk(1), binary);
    ASSERT_EQ(ins->size(), 2u);
    EXPECT_TRUE((*ins)[0].is_put() && (*ins)[0].key().key[0] != '\0');
    EXPECT_TRUE((*ins)[1].is_put() && (*ins)[1].key().key[0] == '\0');
    EXPECT_EQ(sql_index_entries_for_insert(plain, SqlValue::from_text("a"), pk(1), binary)->size(), 1u);
    commit_all(*s, std::move(ins));
    commit_all(*s, sql_index_entries_for_insert(uniq, SqlValue::from_text(std::string("a\0b", 3)), pk(2), binary));
    commit_all(*s, sql_index_entries_for_insert(uniq, SqlValue::from_text("abc"), pk(3), binary));
    commit_all(*s, sql_index_entries_for_insert(uniq, SqlValue::from_text("abz"), pk(4), binary));
    commit_all(*s, sql_index_entries_for_insert(uniq, SqlValue::from_text("ab"), pk(5), binary));
    commit_all(*s, sql_index_entries_for_insert(uniq, SqlValue::from_text("aa"), pk(6), binary));
    EXPECT_EQ(*sql_index_lookup(*s, uniq, SqlValue::from_text("a"), binary), std::vector<std::string>{pk(1)});
    EXPECT_FALSE(*sql_index_unique_conflict(*s, uniq, SqlValue::from_text("a"), pk(1), binary));
    EXPECT_TRUE(*sql_index_unique_conflict(*s, uniq, SqlValue::from_text("a"), pk(9), binary));
    EXPECT_TRUE(*sql_index_unique_conflict(*s, uniq, SqlValue::from_text("a"), std::nullopt, binary));
    EXPECT_FALSE(*sql_index_unique_conflict(*s, plain, SqlValue::from_text("a"), std::nullopt, binary));
    auto prefixed = *sql_index_text_prefix_scan(*s, uniq, "ab", binary);
    std::sort(prefixed.begin(), prefixed.end());
    auto expected = std::vector<std::string>{pk(3), pk(4), pk(5)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(prefixed, expected);
    EXPECT_EQ(sql_index_scan_decode(*s, uniq, binary)->size(), 6u);  // guards skipped
    EXPECT_EQ(sql_index_scan_all(*s, uniq)->size(), 12u);
    commit_all(*s, sql_index_entries_for_delete(uniq, SqlValue::from_text("a"), pk(1), binary));
    EXPECT_TRUE(sql_index_lookup(*s, uniq, SqlValue::from_text("a"), binary)->empty());
  }
}

TEST(SqlIndexEntriesTest, RefusesValuesWithoutAKey) {
  SqlIndexSchema uniq{"db", "t", "u", {"c"}, true};
  auto too_big = sql_decimal_parse("170141183460469231732");
  for (bool binary : {true, false}) {
    auto r = sql_index_entries_for_insert(uniq, SqlValue::from_decimal(*too_big), pk(1), binary);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(
        r.error().message().starts_with("cannot index this value in `u`: DECIMAL 170141183460469231732 is too "
                                        "large to be a key"))
        << r.error().message();
  }
}

}  // namespace
}  // namespace quorvyn::sql
