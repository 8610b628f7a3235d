#include <gtest/gtest.h>

#include "sql/parser/statement/dispatch_test_util.h"

namespace quorvyn::sql {
namespace {

using testing::parsed_as;
using testing::statement_kind_or_error;

const std::string kForUpdate =
    "syntax error: FOR UPDATE cannot be used in a WITH query: the rows would not be locked for the calling "
    "transaction, so the clause would parse and do nothing. Write the locking SELECT as a statement of its own inside "
    "the transaction";

std::string set_operation_here(std::string_view op) {
  return "syntax error: " + std::string(op) +
         " cannot be written here: a set operation combines two whole results, and this position reads a single "
         "query (a subquery is evaluated once into a value set, a view body is stored as one SELECT, an INSERT source "
         "is materialized once). Write the set query as the whole statement, or combine the branches in the caller";
}

TEST(WithQueries, KeepNamesColumnsAndMaterialization) {
  auto w =
      parsed_as<With>("WITH a (p, q) AS (SELECT x, y FROM t), b AS MATERIALIZED (SELECT p FROM a) SELECT p FROM b");
  ASSERT_TRUE(w);
  ASSERT_EQ(w->ctes.size(), 2u);
  EXPECT_EQ(w->ctes[0].name, "a");
  EXPECT_EQ(w->ctes[0].columns, (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(w->ctes[0].materialized, std::nullopt);
  EXPECT_EQ(w->ctes[0].recursive, std::nullopt);
  EXPECT_EQ(w->ctes[0].select.from, "t");
  EXPECT_EQ(w->ctes[1].name, "b");
  EXPECT_EQ(w->ctes[1].columns, std::nullopt);
  EXPECT_EQ(w->ctes[1].materialized, true);
  EXPECT_EQ(sql_statement_kind_name(*w->body), "Select");
  EXPECT_EQ(std::get<Select>(w->body->stmt), parsed_as<Select>("SELECT p FROM b"));

  auto not_materialized = parsed_as<With>("WITH a AS NOT MATERIALIZED (SELECT x FROM t) SELECT x FROM a");
  ASSERT_TRUE(not_materialized);
  EXPECT_EQ(not_materialized->ctes[0].materialized, false);
  // Names are compared byte for byte: a and A are two names.
  auto cased = parsed_as<With>("WITH a AS (SELECT x FROM t), A AS (SELECT x FROM u) SELECT x FROM a");
  ASSERT_TRUE(cased);
  EXPECT_EQ(cased->ctes.size(), 2u);
}

TEST(WithQueries, ReadEveryBodyKind) {
  struct Case {
    std::string_view sql;
    std::string_view body;
  };
  const Case cases[] = {
      {"WITH a AS (SELECT x FROM t) SELECT x FROM a UNION SELECT x FROM u", "SetQuery"},
      {"WITH a AS (SELECT x FROM t) INSERT INTO u SELECT x FROM a", "Insert"},
      {"WITH a AS (SELECT x FROM t) UPDATE u SET y = 1", "Update"},
      {"WITH a AS (SELECT x FROM t) DELETE FROM u WHERE y = 1", "Delete"},
      {"WITH a AS (SELECT x FROM t) MERGE INTO u USING a ON u.x = a.x WHEN MATCHED THEN DELETE", "Merge"},
  };
  for (const auto& c : cases) {
    auto w = parsed_as<With>(c.sql);
    if (w) {
      EXPECT_EQ(sql_statement_kind_name(*w->body), c.body) << c.sql;
    }
  }
  // SELECT ... INTO is only looked for at the start of a statement.
  EXPECT_NE(statement_kind_or_error("WITH a AS (SELECT x FROM t) SELECT x INTO b FROM a"), "With");
}

TEST(WithQueries, AcceptOneRecursiveShape) {
  auto w = parsed_as<With>(
      "WITH RECURSIVE r AS (SELECT 1 AS n FROM t UNION ALL SELECT n + 1 FROM r WHERE n < 5) SELECT * FROM r");
  ASSERT_TRUE(w);
  ASSERT_EQ(w->ctes.size(), 1u);
  ASSERT_TRUE(w->ctes[0].recursive);
  EXPECT_TRUE(w->ctes[0].recursive->all);
  EXPECT_EQ(w->ctes[0].recursive->select.from, "r");
  EXPECT_EQ(w->ctes[0].materialized, true);

  auto distinct =
      parsed_as<With>("WITH RECURSIVE r AS MATERIALIZED (SELECT n FROM t UNION SELECT n FROM r) SELECT n FROM r");
  ASSERT_TRUE(distinct);
  ASSERT_TRUE(distinct->ctes[0].recursive);
  EXPECT_FALSE(distinct->ctes[0].recursive->all);

  // In recursive mode a query without UNION is a plain one.
  auto plain = parsed_as<With>("WITH RECURSIVE a AS (SELECT x FROM t) SELECT x FROM a");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->ctes[0].recursive);
  EXPECT_EQ(plain->ctes[0].materialized, std::nullopt);
}

TEST(WithQueries, RefusalsCarryTheirTexts) {
  struct Case {
    std::string_view sql;
    std::string error;
  };
  const Case cases[] = {
      {"WITH a AS (SELECT x FROM t), a AS (SELECT y FROM u) SELECT * FROM a", "syntax error: WITH names `a` twice"},
      {"WITH a () AS (SELECT x FROM t) SELECT x FROM a", "syntax error: expected identifier, got Some(Sym(')'))"},
      {"WITH a (p,) AS (SELECT x FROM t) SELECT x FROM a", "syntax error: expected identifier, got Some(Sym(')'))"},
      {"WITH a (p q) AS (SELECT x FROM t) SELECT x FROM a", "syntax error: expected `)`, got Some(Word(\"q\"))"},
      // The column list reads any word, SELECT included.
      {"WITH a (SELECT x FROM t) SELECT x FROM a", "syntax error: expected `)`, got Some(Word(\"x\"))"},
      {"WITH a AS SELECT x FROM t", "syntax error: expected `(`, got Some(Word(\"SELECT\"))"},
      {"WITH a AS NOT (SELECT x FROM t) SELECT x FROM a", "syntax error: expected `materialized`, got Some(Sym('('))"},
      {"WITH a AS (SELECT x FROM t WHERE x = 1 SELECT x FROM a",
       "syntax error: expected `)`, got Some(Word(\"SELECT\"))"},
      {"WITH a AS (SELECT x FROM a) SELECT * FROM a",
       "syntax error: `a` reads itself: WITH RECURSIVE is not supported in this release"},
      {"WITH RECURSIVE a AS (SELECT x FROM a) SELECT * FROM a",
       "syntax error: `a` reads itself: WITH RECURSIVE is not supported in this release"},
      {"WITH RECURSIVE r AS NOT MATERIALIZED (SELECT 1 AS n FROM t UNION ALL SELECT n + 1 FROM r) SELECT * FROM r",
       "syntax error: WITH RECURSIVE `r` cannot be NOT MATERIALIZED: a query that reads its own rows has to be "
       "evaluated into them"},
      {"WITH r AS (SELECT x FROM t UNION SELECT x FROM u) SELECT * FROM r", set_operation_here("UNION")},
      {"WITH r AS (SELECT x FROM t except SELECT x FROM u) SELECT * FROM r", set_operation_here("EXCEPT")},
      {"WITH RECURSIVE r AS (SELECT x FROM t UNION SELECT x FROM r UNION SELECT x FROM u) SELECT * FROM r",
       set_operation_here("UNION")},
      {"WITH RECURSIVE r AS (SELECT x FROM t INTERSECT SELECT x FROM r) SELECT * FROM r",
       set_operation_here("INTERSECT")},
      {"WITH a AS (SELECT x FROM t FOR UPDATE) SELECT * FROM a", kForUpdate},
      {"WITH a AS MATERIALIZED (SELECT x FROM t FOR UPDATE) SELECT * FROM a", kForUpdate},
      {"WITH RECURSIVE r AS (SELECT x FROM t UNION SELECT x FROM r FOR UPDATE) SELECT * FROM r", kForUpdate},
      {"WITH a AS (SELECT x FROM t) WITH b AS (SELECT x FROM a) SELECT 1",
       "syntax error: WITH is followed by SELECT, INSERT, UPDATE, DELETE or MERGE, got Some(Word(\"WITH\"))"},
      {"WITH a AS (SELECT x FROM t)",
       "syntax error: WITH is followed by SELECT, INSERT, UPDATE, DELETE or MERGE, got None"},
      {"WITH a AS (SELECT x FROM t) (SELECT x FROM a)",
       "syntax error: WITH is followed by SELECT, INSERT, UPDATE, DELETE or MERGE, got Some(Sym('('))"},
      {"WITH", "syntax error: expected identifier, got None"},
  };
  for (const auto& c : cases) EXPECT_EQ(statement_kind_or_error(c.sql), c.error) << c.sql;
}

TEST(WithQueries, NonMaterializedQueriesPassTheViewBodyCheck) {
  // ORDER BY without LIMIT is refused in a view body, so in a WITH query
  // that is expanded like one, unless it is MATERIALIZED.
  const std::string sorted = "(SELECT x FROM t ORDER BY x) SELECT * FROM a";
  auto plain = statement_kind_or_error("WITH a AS " + sorted);
  EXPECT_TRUE(plain.starts_with("syntax error: WITH `a`: ORDER BY without LIMIT")) << plain;
  EXPECT_EQ(plain.find("syntax error:", 1), std::string::npos) << plain;
  EXPECT_TRUE(statement_kind_or_error("WITH a AS NOT MATERIALIZED " + sorted).starts_with("syntax error: WITH `a`: "));
  EXPECT_EQ(statement_kind_or_error("WITH a AS MATERIALIZED " + sorted), "With");

  // The stored query is the one the check returns: qualifiers stripped.
  auto w = parsed_as<With>("WITH a AS (SELECT t.x FROM t WHERE t.x > 1) SELECT x FROM a");
  ASSERT_TRUE(w);
  ASSERT_TRUE(w->ctes[0].select.filter);
  EXPECT_EQ(w->ctes[0].select.filter->disjuncts[0].predicates[0].column, "x");
}

}  // namespace
}  // namespace quorvyn::sql
