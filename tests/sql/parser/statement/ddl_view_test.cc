#include <gtest/gtest.h>

#include "ddl_test_util.h"

namespace quorvyn::sql {
namespace {

using ddl_testing::create_table_as;
using ddl_testing::create_view;
using ddl_testing::error_of;

TEST(CreateTableAsParser, RecognisesOnlyTheAsAndLikeForms) {
  for (const char* sql : {"CREATE TABLE t2 (a INT)", "CREATE TABLE t2", "CREATE TABLE s.t2 (a INT)",
                          "CREATE TABLE t2 (\"like\" INT)", "CREATE TABLE t2 x"}) {
    auto r = create_table_as(sql);
    ASSERT_TRUE(r) << sql << ": " << r.error().message();
    EXPECT_FALSE(r->has_value()) << sql;
  }

  struct Case {
    const char* sql;
    std::string table;
    std::string source;
    bool if_not_exists;
  };
  const Case cases[] = {
      {"CREATE TABLE t2 LIKE t1", "t2", "t1", false},
      {"CREATE TABLE IF NOT EXISTS t2 (LIKE s.t1)", "t2", "s.t1", true},
      {"CREATE TABLE s.t2 like t1", "s.t2", "t1", false},
      // "(" followed by LIKE is always this form, so no first column is named like.
      {"CREATE TABLE t2 (like INT)", "t2", "INT", false},
  };
  for (const auto& c : cases) {
    auto r = create_table_as(c.sql);
    ASSERT_TRUE(r) << c.sql << ": " << r.error().message();
    ASSERT_TRUE(r->has_value()) << c.sql;
    EXPECT_EQ(**r, (CreateTableAs{c.table, c.if_not_exists, CreateTableAs::Like{c.source}})) << c.sql;
  }
}

TEST(CreateTableAsParser, LikeRefusals) {
  const std::string like =
      "syntax error: CREATE TABLE ... (LIKE <table>) takes no other columns or INCLUDING / EXCLUDING options in this "
      "release; ALTER TABLE ... ADD COLUMN afterwards";
  struct Case {
    const char* sql;
    std::string message;
  };
  const Case cases[] = {
      {"CREATE TABLE t2 (LIKE t1 INCLUDING ALL)", like},
      {"CREATE TABLE t2 (LIKE t1, c INT)", like},
      {"CREATE TABLE t2 (LIKE t1", like},
      {"CREATE TABLE t2 (LIKE)", "syntax error: expected identifier, got Some(Sym(')'))"},
      {"CREATE TABLE t2 LIKE", "syntax error: expected identifier, got None"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(create_table_as(c.sql)), c.message) << c.sql;
}

TEST(CreateViewParser, RefusalsBeforeTheBody) {
  const std::string with_body =
      "syntax error: RECURSIVE views, and views that begin with WITH, are not supported: a stored view is expanded "
      "into the statement that reads it, and a recursive one would expand into itself. Write WITH [RECURSIVE] name "
      "AS (...) in the statement that reads the data instead, or CREATE VIEW over a plain SELECT";
  struct Case {
    const char* sql;
    std::string message;
  };
  const Case cases[] = {
      {"CREATE VIEW v (a, b, a) AS SELECT a, b, c FROM t",
       "syntax error: duplicate column `a` in the column list of CREATE VIEW `v`: the list names the view's output "
       "columns positionally, so repeating a name would make a reference to it ambiguous"},
      {"CREATE VIEW s.v (x, y, y) AS SELECT 1",
       "syntax error: duplicate column `y` in the column list of CREATE VIEW `s.v`: the list names the view's output "
       "columns positionally, so repeating a name would make a reference to it ambiguous"},
      {"CREATE VIEW v AS WITH x AS (SELECT 1) SELECT * FROM x", with_body},
      {"CREATE VIEW v (a) AS RECURSIVE SELECT 1", with_body},
      {"CREATE VIEW v (a b) AS SELECT a FROM t", "syntax error: expected `)`, got Some(Word(\"b\"))"},
      {"CREATE VIEW v () AS SELECT a FROM t", "syntax error: expected identifier, got Some(Sym(')'))"},
      {"CREATE VIEW v SELECT a FROM t", "syntax error: expected `as`, got Some(Word(\"SELECT\"))"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of(create_view(c.sql)), c.message) << c.sql;
}

}  // namespace
}  // namespace quorvyn::sql
