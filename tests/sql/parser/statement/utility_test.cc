#include <gtest/gtest.h>

#include "sql/parser/statement/dispatch_test_util.h"

namespace quorvyn::sql {
namespace {

using testing::parsed_as;
using testing::statement_kind_or_error;

TEST(UtilityStatements, TruncateReadsOneTable) {
  EXPECT_EQ(parsed_as<Truncate>("TRUNCATE t"), (Truncate{"t", false}));
  EXPECT_EQ(parsed_as<Truncate>("TRUNCATE TABLE s.t"), (Truncate{"s.t", false}));
  EXPECT_EQ(parsed_as<Truncate>("truncate t cascade"), (Truncate{"t", true}));
  EXPECT_EQ(parsed_as<Truncate>("TRUNCATE TABLE t RESTRICT"), (Truncate{"t", false}));
}

TEST(UtilityStatements, ShowReindexAnalyzeAndCreateObjectBuildTheirNodes) {
  EXPECT_EQ(statement_kind_or_error("SHOW VIEWS"), "ShowViews");
  EXPECT_EQ(statement_kind_or_error("show tables"), "ShowTables");
  EXPECT_EQ(parsed_as<ShowColumns>("SHOW FIELDS IN t"), (ShowColumns{"t"}));
  EXPECT_EQ(parsed_as<ShowColumns>("SHOW COLUMNS FROM s.t"), (ShowColumns{"s.t"}));
  EXPECT_EQ(parsed_as<ShowIndexes>("SHOW INDEX"), (ShowIndexes{std::nullopt}));
  EXPECT_EQ(parsed_as<ShowIndexes>("SHOW INDEXES FROM t"), (ShowIndexes{"t"}));
  EXPECT_EQ(parsed_as<ShowConstraints>("SHOW CONSTRAINTS FROM s.t"), (ShowConstraints{"s.t"}));
  EXPECT_EQ(parsed_as<ShowConstraints>("SHOW CONSTRAINTS"), (ShowConstraints{std::nullopt}));

  EXPECT_EQ(parsed_as<ReindexTarget>("REINDEX TABLE s.t"), (ReindexTarget{ReindexTarget::Kind::Table, "s.t"}));
  EXPECT_EQ(parsed_as<ReindexTarget>("REINDEX INDEX ix"), (ReindexTarget{ReindexTarget::Kind::Index, "ix"}));
  EXPECT_EQ(parsed_as<Analyze>("ANALYZE s.t"), (Analyze{"s.t"}));

  EXPECT_EQ(parsed_as<CreateObject>("CREATE TYPE mood AS ENUM ('sad', 'ok', 'happy')"),
            (CreateObject{SqlObjectKind::Type, "mood", false, {"sad", "ok", "happy"}}));
  EXPECT_EQ(parsed_as<CreateObject>("CREATE TYPE IF NOT EXISTS m AS ENUM ('a', 'A')"),
            (CreateObject{SqlObjectKind::Type, "m", true, {"a", "A"}}));
  EXPECT_EQ(parsed_as<CreateObject>("CREATE SCHEMA IF NOT EXISTS s"),
            (CreateObject{SqlObjectKind::Schema, "s", true, {}}));
  EXPECT_EQ(parsed_as<CreateObject>("create database d"), (CreateObject{SqlObjectKind::Database, "d", false, {}}));
}

TEST(UtilityStatements, RefusalsCarryTheirTexts) {
  const std::string show_list =
      "syntax error: SHOW TABLES, SHOW VIEWS, SHOW COLUMNS FROM <table>, SHOW INDEXES [FROM <table>] and SHOW "
      "CONSTRAINTS [FROM <table>] are the supported SHOW statements; the catalog is otherwise read through the "
      "storage API";
  struct Case {
    std::string_view sql;
    std::string error;
  };
  const Case cases[] = {
      {"TRUNCATE a, b",
       "syntax error: TRUNCATE takes one table in this release: each table is emptied as its own atomic batch, and a "
       "list would have to define what happens when the third fails after the first two are gone. Write one "
       "statement per table, inside a transaction if they must go together"},
      {"TRUNCATE a CASCADE, b",
       "syntax error: TRUNCATE takes one table in this release; with CASCADE it empties the tables that refer to "
       "that one as well"},
      {"TRUNCATE t RESTART IDENTITY",
       "syntax error: TRUNCATE ... RESTART IDENTITY / CONTINUE IDENTITY is not supported: TRUNCATE leaves a sequence "
       "where it is. Write TRUNCATE TABLE <table>, with CASCADE to empty the tables that refer to it too"},
      {"TRUNCATE TABLE t CONTINUE IDENTITY",
       "syntax error: TRUNCATE ... RESTART IDENTITY / CONTINUE IDENTITY is not supported: TRUNCATE leaves a sequence "
       "where it is. Write TRUNCATE TABLE <table>, with CASCADE to empty the tables that refer to it too"},
      {"TRUNCATE", "syntax error: expected identifier, got None"},
      {"SHOW COLUMNS t", "syntax error: SHOW COLUMNS names the object it describes, as `SHOW COLUMNS FROM <table>`"},
      {"SHOW COLUMNS", "syntax error: SHOW COLUMNS names the object it describes, as `SHOW COLUMNS FROM <table>`"},
      {"SHOW DATABASES", show_list},
      {"SHOW", show_list},
      {"SHOW INDEXES t", "syntax error: unexpected trailing token Word(\"t\")"},
      {"REINDEX INDEX s.i", "syntax error: unexpected trailing token Sym('.')"},
      {"REINDEX DATABASE d", "syntax error: REINDEX is written REINDEX INDEX <name> or REINDEX TABLE <table>"},
      {"REINDEX", "syntax error: REINDEX is written REINDEX INDEX <name> or REINDEX TABLE <table>"},
      {"ANALYZE", "syntax error: expected identifier, got None"},
      {"CREATE TYPE t AS ENUM ('a', 'a')", "syntax error: enum label 'a' is listed twice"},
      {"CREATE TYPE t AS ENUM ('a' 'b')", "syntax error: expected `,` or `)`, got Some(Str(\"b\"))"},
      {"CREATE TYPE t AS ENUM ('a',", "syntax error: an enum label is a string literal, got None"},
      {"CREATE TYPE t AS ENUM ('a'", "syntax error: expected `,` or `)`, got None"},
      {"CREATE TYPE t AS ENUM ()", "syntax error: an enum label is a string literal, got Some(Sym(')'))"},
      {"CREATE TYPE t AS ENUM (a)", "syntax error: an enum label is a string literal, got Some(Word(\"a\"))"},
      {"CREATE TYPE t AS ENUM 'a'", "syntax error: expected `(`, got Some(Str(\"a\"))"},
      {"CREATE TYPE t AS RANGE (subtype = int)",
       "syntax error: CREATE TYPE supports ENUM types in this release, as CREATE TYPE mood AS ENUM ('sad', 'ok', "
       "'happy')"},
      {"CREATE TYPE t ENUM ('a')", "syntax error: expected `as`, got Some(Word(\"ENUM\"))"},
      {"CREATE SCHEMA s AS", "syntax error: unexpected trailing token Word(\"AS\")"},
      {"CREATE SCHEMA IF EXISTS s", "syntax error: expected `not`, got Some(Word(\"EXISTS\"))"},
  };
  for (const auto& c : cases) EXPECT_EQ(statement_kind_or_error(c.sql), c.error) << c.sql;
}

TEST(UtilityStatements, ExplainTakesOneSelect) {
  auto plain = parsed_as<Explain>("EXPLAIN SELECT a FROM t");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->cost);
  EXPECT_EQ(plain->select, parsed_as<Select>("SELECT a FROM t"));
  auto cost = parsed_as<Explain>("explain cost SELECT a FROM t WHERE a = 1");
  ASSERT_TRUE(cost);
  EXPECT_TRUE(cost->cost);

  EXPECT_EQ(statement_kind_or_error("EXPLAIN ANALYZE SELECT a FROM t"),
            "syntax error: expected `select`, got Some(Word(\"ANALYZE\"))");
  EXPECT_EQ(statement_kind_or_error("EXPLAIN INSERT INTO t VALUES (1)"),
            "syntax error: expected `select`, got Some(Word(\"INSERT\"))");
  EXPECT_EQ(statement_kind_or_error("EXPLAIN SELECT a FROM t UNION SELECT a FROM u"),
            "syntax error: UNION cannot be written here: a set operation combines two whole results, and this "
            "position reads a single query (a subquery is evaluated once into a value set, a view body is stored as "
            "one SELECT, an INSERT source is materialized once). Write the set query as the whole statement, or "
            "combine the branches in the caller");
  EXPECT_EQ(statement_kind_or_error("EXPLAIN SELECT * FROM t FOR UPDATE"),
            "syntax error: FOR UPDATE cannot be used in EXPLAIN: the rows would not be locked for the calling "
            "transaction, so the clause would parse and do nothing. Write the locking SELECT as a statement of its "
            "own inside the transaction");
}

}  // namespace
}  // namespace quorvyn::sql
