#include <gtest/gtest.h>

#include "sql/parser/entry.h"

namespace quorvyn::sql {
namespace {

// The schema statements reach their parsers through the statement entry, with
// placeholders bound and trailing tokens refused there.
TEST(SchemaStatementEntry, ParsesThroughTheStatementEntry) {
  auto table = sql_parse_statement_plain("CREATE TABLE IF NOT EXISTS t (a INT, b INT, PRIMARY KEY (a, b));");
  ASSERT_TRUE(table) << table.error().message();
  const auto* ct = std::get_if<CreateTable>(&table->stmt);
  ASSERT_NE(ct, nullptr);
  EXPECT_TRUE(ct->if_not_exists);
  ASSERT_EQ(ct->columns.size(), 3u);
  EXPECT_EQ(ct->columns[2].name, "__pk");

  auto like = sql_parse_statement_plain("CREATE TABLE t2 (LIKE t)");
  ASSERT_TRUE(like) << like.error().message();
  EXPECT_TRUE(std::holds_alternative<CreateTableAs>(like->stmt));

  auto alter = sql_parse_statement("ALTER TABLE t ALTER COLUMN c SET DEFAULT ?", {SqlValue::from_int(7)}, {});
  ASSERT_TRUE(alter) << alter.error().message();
  const auto* at = std::get_if<AlterTable>(&alter->stmt);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->action, (AlterAction{AlterAction::SetDefault{"c", SqlValue::from_int(7)}}));

  auto index = sql_parse_statement_plain("CREATE UNIQUE INDEX i ON t (a) WHERE b = 1");
  ASSERT_TRUE(index) << index.error().message();
  ASSERT_TRUE(std::holds_alternative<CreateIndex>(index->stmt));
  EXPECT_TRUE(std::get<CreateIndex>(index->stmt).unique);

  auto view = sql_parse_statement_plain("CREATE VIEW v (x) AS SELECT a FROM t WHERE b = 1");
  ASSERT_TRUE(view) << view.error().message();
  EXPECT_TRUE(std::holds_alternative<CreateView>(view->stmt));

  EXPECT_EQ(sql_parse_statement_plain("ALTER TABLE t RENAME TO u v").error().message(),
            "syntax error: unexpected trailing token Word(\"v\")");
  EXPECT_EQ(sql_parse_statement_plain("CREATE INDEX i ON t (a) ASC").error().message(),
            "syntax error: unexpected trailing token Word(\"ASC\")");
}

}  // namespace
}  // namespace quorvyn::sql
