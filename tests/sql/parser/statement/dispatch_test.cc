#include <gtest/gtest.h>

#include "sql/parser/statement/dispatch_test_util.h"
#include "sql/parser/statement/select_into.h"
#include "sql/parser/statement/statement.h"

namespace quorvyn::sql {
namespace {

using testing::parsed_as;
using testing::script_kinds_or_error;
using testing::statement_kind_or_error;

std::string unsupported(std::string_view near) {
  return "syntax error: unsupported or empty statement near " + std::string(near);
}

// Every first word of the dialect reaches its reader, through both entries.
TEST(StatementDispatcher, RoutesEveryFirstWord) {
  struct Case {
    std::string_view sql;
    std::string_view kind;
  };
  const Case cases[] = {
      {"SELECT a FROM t", "Select"},
      {"select 1", "Select"},
      {"SeLeCt 1", "Select"},
      {"SELECT a FROM t UNION SELECT a FROM u", "SetQuery"},
      {"SELECT a INTO t2 FROM t", "CreateTableAs"},
      {"INSERT INTO t (a) VALUES (1)", "Insert"},
      {"UPDATE t SET a = 1", "Update"},
      {"DELETE FROM t WHERE a = 1", "Delete"},
      {"MERGE INTO t USING s ON t.id = s.id WHEN MATCHED THEN DELETE", "Merge"},
      {"WITH a AS (SELECT x FROM t) SELECT x FROM a", "With"},
      {"CREATE TABLE t (a INT)", "CreateTable"},
      {"CREATE TABLE IF NOT EXISTS t (a INT)", "CreateTable"},
      {"CREATE TABLE t AS SELECT a FROM s", "CreateTableAs"},
      {"CREATE TABLE t LIKE s", "CreateTableAs"},
      {"CREATE VIEW v AS SELECT a FROM t", "CreateView"},
      {"CREATE OR REPLACE VIEW v AS SELECT a FROM t", "CreateView"},
      {"CREATE INDEX i ON t (a)", "CreateIndex"},
      {"CREATE UNIQUE INDEX IF NOT EXISTS i ON t (a)", "CreateIndex"},
      {"CREATE TYPE m AS ENUM ('a')", "CreateObject"},
      {"CREATE SCHEMA s", "CreateObject"},
      {"CREATE DATABASE d", "CreateObject"},
      {"DROP TABLE t", "DropTable"},
      {"DROP VIEW v", "DropView"},
      {"DROP INDEX i", "DropIndex"},
      {"DROP TYPE m", "DropObject"},
      {"ALTER TABLE t ADD COLUMN b INT", "AlterTable"},
      {"TRUNCATE t", "Truncate"},
      {"SHOW VIEWS", "ShowViews"},
      {"SHOW TABLES", "ShowTables"},
      {"SHOW COLUMNS FROM t", "ShowColumns"},
      {"SHOW INDEXES", "ShowIndexes"},
      {"SHOW CONSTRAINTS", "ShowConstraints"},
      {"REINDEX TABLE t", "Reindex"},
      {"ANALYZE t", "Analyze"},
      {"EXPLAIN SELECT a FROM t", "Explain"},
      {"BEGIN", "Txn"},
      {"START TRANSACTION", "Txn"},
      {"COMMIT", "Txn"},
      {"ROLLBACK", "Txn"},
      {"ROLLBACK TO s", "Savepoint"},
      {"SAVEPOINT s", "Savepoint"},
      {"RELEASE s", "Savepoint"},
      {"SET TRANSACTION ISOLATION LEVEL SERIALIZABLE", "Txn"},
      {"SET SESSION CHARACTERISTICS AS TRANSACTION", "Txn"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(statement_kind_or_error(c.sql), c.kind) << c.sql;
    EXPECT_EQ(script_kinds_or_error(c.sql), c.kind) << c.sql;
  }
}

// The dispatcher's own refusals, the same through the statement and the
// script entry: it has no notion of being inside a script.
TEST(StatementDispatcher, RefusesWhatTheDialectDoesNotHave) {
  const std::string trigger =
      "syntax error: CREATE TRIGGER is not supported in this release: a trigger needs an execution and ordering model "
      "(when it runs relative to the statement that fired it, and to other triggers) that this engine has no way to "
      "express; the supported statements are CREATE TABLE, CREATE VIEW and CREATE [UNIQUE] INDEX";
  const std::string materialized =
      "syntax error: CREATE MATERIALIZED VIEW statements are sent on their own, not inside a script or a WITH: CREATE "
      "MATERIALIZED VIEW v AS SELECT ..., REFRESH MATERIALIZED VIEW v to refresh its rows, DROP MATERIALIZED VIEW v. "
      "A plain CREATE VIEW is always current and needs no refresh";
  struct Case {
    std::string_view sql;
    std::string error;
  };
  const Case cases[] = {
      {"SELECTX 1", unsupported("Some(Word(\"SELECTX\"))")},
      {"(SELECT 1)", unsupported("Some(Sym('('))")},
      {"VALUES (1)", unsupported("Some(Word(\"VALUES\"))")},
      {"VACUUM", unsupported("Some(Word(\"VACUUM\"))")},
      {"CALL p()", unsupported("Some(Word(\"CALL\"))")},
      {"LOCK TABLE t", unsupported("Some(Word(\"LOCK\"))")},
      {"SET lock_timeout = 5", unsupported("Some(Word(\"SET\"))")},
      {"SET", unsupported("Some(Word(\"SET\"))")},
      {"\"select\" 1", unsupported("Some(Word(\"select\"))")},
      {"42", unsupported("Some(Int(42))")},
      {"'text'", unsupported("Some(Str(\"text\"))")},
      {"CREATE TRIGGER trg AFTER INSERT ON t", trigger},
      {"CREATE MATERIALIZED VIEW v AS SELECT a FROM t", materialized},
      {"CREATE MATERIALIZED", materialized},
      {"CREATE RECURSIVE VIEW v (n) AS SELECT 1",
       "syntax error: RECURSIVE views, and views that begin with WITH, are not supported: a stored view is expanded "
       "into the statement that reads it, and a recursive one would expand into itself. Write WITH [RECURSIVE] name "
       "AS (...) in the statement that reads the data instead, or CREATE VIEW over a plain SELECT"},
      {"CREATE OR REPLACE TABLE t (a INT)",
       "syntax error: CREATE OR REPLACE applies to a VIEW only in this release; DROP the object and CREATE it again"},
      {"CREATE OR REPLACE",
       "syntax error: CREATE OR REPLACE applies to a VIEW only in this release; DROP the object and CREATE it again"},
      {"CREATE OR REPLACE VIEW v IF NOT EXISTS AS SELECT a FROM t",
       "syntax error: CREATE OR REPLACE VIEW takes no IF NOT EXISTS: it already succeeds when the view exists"},
      {"CREATE OR VIEW v AS SELECT a FROM t", "syntax error: expected `replace`, got Some(Word(\"VIEW\"))"},
      {"CREATE POLICY p ON t", "syntax error: expected `index`, got Some(Word(\"POLICY\"))"},
      {"CREATE TEMPORARY TABLE t (a INT)", "syntax error: expected `index`, got Some(Word(\"TEMPORARY\"))"},
      {"CREATE UNIQUE VIEW v", "syntax error: expected `index`, got Some(Word(\"VIEW\"))"},
      {"CREATE", "syntax error: expected `index`, got None"},
      {"CREATE TABLE IF EXISTS t (a INT)", "syntax error: expected `not`, got Some(Word(\"EXISTS\"))"},
      {"SELECT a INTO t FROM s UNION SELECT a FROM u",
       "syntax error: SELECT ... INTO takes a single SELECT, not a set operation"},
      {"SELECT * INTO TEMP x FROM t",
       "syntax error: SELECT ... INTO TEMPORARY needs a connection with a session (a native connection), which keeps "
       "the temporary table; UNLOGGED is not supported"},
      {"SELECT * INTO 5 FROM t", "syntax error: SELECT ... INTO names the new table, got Some(Int(5))"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(statement_kind_or_error(c.sql), c.error) << c.sql;
    EXPECT_EQ(script_kinds_or_error(c.sql), c.error) << c.sql;
  }
}

TEST(StatementDispatcher, EntriesSplitStatementsAtSemicolons) {
  EXPECT_EQ(statement_kind_or_error("SELECT 1;"), "Select");
  EXPECT_EQ(statement_kind_or_error("SELECT 1;;"), "syntax error: unexpected trailing token Sym(';')");
  EXPECT_EQ(statement_kind_or_error("SELECT 1; SELECT 2"), "syntax error: unexpected trailing token Word(\"SELECT\")");
  EXPECT_EQ(script_kinds_or_error("SELECT 1; SELECT 2"), "Select,Select");
  EXPECT_EQ(script_kinds_or_error(";; BEGIN ;;; COMMIT;"), "Txn,Txn");
  EXPECT_EQ(script_kinds_or_error(";;SHOW TABLES;;"), "ShowTables");
  EXPECT_EQ(script_kinds_or_error("BEGIN; VACUUM; COMMIT"), unsupported("Some(Word(\"VACUUM\"))"));
  EXPECT_EQ(script_kinds_or_error(";;"), "syntax error: empty statement");
  EXPECT_EQ(statement_kind_or_error(""), "syntax error: empty statement");
  EXPECT_EQ(script_kinds_or_error("COMMIT AND CHAIN"), "syntax error: unexpected trailing token Word(\"AND\")");
}

TEST(StatementDispatcher, LeavesTheCursorOnTheFollowingToken) {
  auto tokens = sql_tokenize("COMMIT WORK ; SAVEPOINT s");
  ASSERT_TRUE(tokens);
  SqlParser p(std::move(*tokens));
  ASSERT_TRUE(parser_statement(p));
  EXPECT_EQ(p.cursor(), 2u);
  SqlParser none({});
  EXPECT_EQ(parser_statement(none).error().message(), unsupported("None"));
}

TEST(StatementDispatcher, SelectIntoBecomesCreateTableAs) {
  auto ctas = parsed_as<CreateTableAs>("SELECT a INTO t FROM s");
  ASSERT_TRUE(ctas);
  EXPECT_EQ(ctas->table, "t");
  EXPECT_FALSE(ctas->if_not_exists);
  auto* query = std::get_if<CreateTableAs::Query>(&ctas->source);
  ASSERT_NE(query, nullptr);
  EXPECT_TRUE(query->with_data);
  EXPECT_EQ(query->select, parsed_as<Select>("SELECT a FROM s"));
  auto qualified = parsed_as<CreateTableAs>("SELECT * INTO s.archive FROM t");
  ASSERT_TRUE(qualified);
  EXPECT_EQ(qualified->table, "s.archive");
  // Only a statement that begins with SELECT is looked at; after FROM, INTO is
  // not the clause, and the SELECT parser refuses it as it would any word.
  EXPECT_NE(statement_kind_or_error("SELECT a FROM t INTO x"), "CreateTableAs");
}

std::string after_extraction(std::string_view sql, std::optional<std::string>* name) {
  auto tokens = sql_tokenize(sql);
  EXPECT_TRUE(tokens);
  SqlParser p(std::move(*tokens));
  auto r = sql_extract_select_into(p);
  if (!r) return r.error().message();
  *name = *r;
  EXPECT_EQ(p.cursor(), 0u);
  std::string out;
  for (const auto& t : p.tokens()) out += (out.empty() ? "" : " ") + sql_token_debug(t);
  return out;
}

TEST(SelectInto, TakesTheClauseOutOfTheTokens) {
  std::optional<std::string> name;
  EXPECT_EQ(after_extraction("SELECT a, b INTO archive FROM t", &name),
            "Word(\"SELECT\") Word(\"a\") Sym(',') Word(\"b\") Word(\"FROM\") Word(\"t\")");
  EXPECT_EQ(name, "archive");
  EXPECT_EQ(after_extraction("SELECT * INTO s.archive FROM t", &name),
            "Word(\"SELECT\") Sym('*') Word(\"FROM\") Word(\"t\")");
  EXPECT_EQ(name, "s.archive");
  // A "." not followed by a word is left for the SELECT parser to refuse.
  EXPECT_EQ(after_extraction("SELECT 1 INTO s.* FROM t", &name),
            "Word(\"SELECT\") Int(1) Sym('.') Sym('*') Word(\"FROM\") Word(\"t\")");
  EXPECT_EQ(name, "s");
  EXPECT_EQ(after_extraction("SELECT 1 INTO x", &name), "Word(\"SELECT\") Int(1)");
  EXPECT_EQ(name, "x");

  name.reset();
  EXPECT_EQ(after_extraction("SELECT a FROM t INTO x", &name),
            "Word(\"SELECT\") Word(\"a\") Word(\"FROM\") Word(\"t\") Word(\"INTO\") Word(\"x\")");
  EXPECT_EQ(name, std::nullopt);
  EXPECT_EQ(after_extraction("SELECT (SELECT 1 INTO y) FROM t", &name).find("INTO") != std::string::npos, true);
  EXPECT_EQ(name, std::nullopt);
  // An unbalanced `)` does not take the depth below zero.
  after_extraction("SELECT ) INTO z FROM t", &name);
  EXPECT_EQ(name, "z");

  EXPECT_EQ(after_extraction("SELECT * INTO UNLOGGED x FROM t", &name),
            "syntax error: SELECT ... INTO TEMPORARY needs a connection with a session (a native connection), which "
            "keeps the temporary table; UNLOGGED is not supported");
  EXPECT_EQ(after_extraction("SELECT * INTO temporary x FROM t", &name).substr(0, 40),
            "syntax error: SELECT ... INTO TEMPORARY ");
  EXPECT_EQ(after_extraction("SELECT * INTO", &name), "syntax error: SELECT ... INTO names the new table, got None");
}

TEST(StatementDispatcher, DeepNestingIsRefusedNotOverflowed) {
  std::string sql = "SELECT a FROM t WHERE a IN ";
  for (int i = 0; i < 200; ++i) sql += "(SELECT a FROM t WHERE a IN ";
  sql += "(1)";
  sql += std::string(201, ')');
  auto r = sql_parse_statement_plain(sql);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message().find("nested too deeply"), std::string::npos) << r.error().message();
}

}  // namespace
}  // namespace quorvyn::sql
