#include "sql/foreign/foreign_source.h"

#include <gtest/gtest.h>

namespace quorvyn::sql {
namespace {

struct NamedSource : ForeignRowSource {
  explicit NamedSource(int n) : id(n) {}
  base::Result<std::optional<JsonRowSet>> fetch_rows(storage::Storage&, std::string_view, std::string_view,
                                                     const model::Principal*) override {
    return std::optional<JsonRowSet>{};
  }
  int id;
};

// The slot is process-wide and never emptied, so one test walks its whole life.
TEST(SqlForeignSourceTest, EmptyThenInstalledThenReplaced) {
  auto missing = sql_foreign_source_required();
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind(), base::EngineError::Kind::InvalidRequest);
  EXPECT_EQ(missing.error().message(), "SQL over document, vector and graph data needs the server runtime");
  EXPECT_EQ(sql_foreign_source(), nullptr);

  sql_install_foreign_source(std::make_shared<NamedSource>(1));
  auto first = sql_foreign_source_required();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(static_cast<NamedSource&>(**first).id, 1);

  sql_install_foreign_source(std::make_shared<NamedSource>(2));
  EXPECT_EQ(static_cast<NamedSource&>(*sql_foreign_source()).id, 2);
  // A reader that took the first source keeps it alive after the replacement.
  EXPECT_EQ(static_cast<NamedSource&>(**first).id, 1);
  EXPECT_EQ(first->use_count(), 1);
}

TEST(SqlForeignSourceTest, ForeignTableNames) {
  for (const char* yes : {"doc__x", "DOC__Orders", "vec__v", "graph__g", "Cache__k"}) {
    EXPECT_TRUE(sql_is_foreign_table_name(yes)) << yes;
  }
  for (const char* no : {"doc__", "graph__", "cache__", "vec_", "document", "t", "x_doc__y"}) {
    EXPECT_FALSE(sql_is_foreign_table_name(no)) << no;
  }
}

}  // namespace
}  // namespace quorvyn::sql
