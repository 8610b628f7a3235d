#include <gtest/gtest.h>

#include "ddl_test_util.h"
#include "sql/parser/statement/select/select.h"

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

TEST(CreateTableAsParser, QueryForm) {
  struct Case {
    const char* sql;
    std::string table;
    bool with_data;
  };
  const Case cases[] = {
      {"CREATE TABLE t2 AS SELECT a, b FROM t1", "t2", true},
      {"CREATE TABLE t2 AS SELECT a, b FROM t1 WITH NO DATA", "t2", false},
      {"CREATE TABLE t2 AS SELECT a, b FROM t1 WITH DATA", "t2", true},
      {"CREATE TABLE s.t2 AS SELECT a, b FROM t1", "s.t2", true},
  };
  for (const auto& c : cases) {
    auto r = create_table_as(c.sql);
    ASSERT_TRUE(r) << c.sql << ": " << r.error().message();
    ASSERT_TRUE(r->has_value()) << c.sql;
    EXPECT_EQ((*r)->table, c.table);
    const auto* q = std::get_if<CreateTableAs::Query>(&(*r)->source);
    ASSERT_NE(q, nullptr) << c.sql;
    EXPECT_EQ(q->with_data, c.with_data) << c.sql;
    EXPECT_EQ(q->select.from, std::optional<std::string>("t1"));
  }

  const std::string union_here =
      "syntax error: UNION cannot be written here: a set operation combines two whole results, and this position "
      "reads a single query (a subquery is evaluated once into a value set, a view body is stored as one SELECT, an "
      "INSERT source is materialized once). Write the set query as the whole statement, or combine the branches in "
      "the caller";
  struct Refusal {
    const char* sql;
    std::string message;
  };
  const Refusal refusals[] = {
      {"CREATE TABLE t2 AS SELECT * FROM t1 UNION SELECT * FROM t3", union_here},
      {"CREATE TABLE t2 AS SELECT * FROM t1 FOR UPDATE",
       "syntax error: FOR UPDATE cannot be used in CREATE TABLE ... AS: the rows would not be locked for the calling "
       "transaction, so the clause would parse and do nothing. Write the locking SELECT as a statement of its own "
       "inside the transaction"},
      {"CREATE TABLE t2 AS SELECT * FROM t1 WITH NO", "syntax error: expected `data`, got None"},
  };
  for (const auto& c : refusals) EXPECT_EQ(error_of(create_table_as(c.sql)), c.message) << c.sql;
}

TEST(CreateViewParser, StoresTheCheckedBody) {
  auto v = create_view("CREATE VIEW IF NOT EXISTS s.v (x, X) AS SELECT t.a, b FROM t WHERE b = 1");
  ASSERT_TRUE(v) << v.error().message();
  EXPECT_EQ(v->view, "s.v");
  EXPECT_TRUE(v->if_not_exists);
  EXPECT_FALSE(v->or_replace);
  EXPECT_EQ(v->columns, (std::optional<std::vector<std::string>>({"x", "X"})));
  // The stored body is the checked one: its column references lose their qualifier.
  auto p = ddl_testing::parser_for("SELECT t.a, b FROM t WHERE b = 1");
  auto raw = sql_parse_select(p);
  ASSERT_TRUE(raw);
  auto checked = check_view_body(*raw);
  ASSERT_TRUE(std::holds_alternative<Select>(checked));
  EXPECT_EQ(v->select, std::get<Select>(checked));

  auto plain = create_view("CREATE VIEW v AS SELECT a FROM t");
  ASSERT_TRUE(plain) << plain.error().message();
  EXPECT_EQ(plain->columns, std::nullopt);

  EXPECT_EQ(error_of(create_view("CREATE VIEW v AS SELECT * FROM t FOR UPDATE")),
            "syntax error: FOR UPDATE cannot be used in a stored view body: the rows would not be locked for the "
            "calling transaction, so the clause would parse and do nothing. Write the locking SELECT as a statement of "
            "its own inside the transaction");
  EXPECT_TRUE(error_of(create_view("CREATE VIEW v AS SELECT a FROM t EXCEPT SELECT a FROM u"))
                  .starts_with("syntax error: EXCEPT cannot be written here"));
  // A refusal of the view-body check is reported as the syntax error.
  auto two_sources = create_view("CREATE VIEW v AS SELECT a FROM t JOIN u ON t.id = u.id");
  ASSERT_FALSE(two_sources);
  EXPECT_TRUE(two_sources.error().message().starts_with("syntax error: a JOIN in a view body is not supported"))
      << two_sources.error().message();
}

}  // namespace
}  // namespace quorvyn::sql
