#include <gtest/gtest.h>

#include "sql/parser/statement/dispatch_test_util.h"
#include "sql/parser/statement/select_into.h"
#include "sql/parser/statement/statement.h"

namespace quorvyn::sql {
namespace {

std::string unsupported(std::string_view near) {
  return "syntax error: unsupported or empty statement near " + std::string(near);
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

}  // namespace
}  // namespace quorvyn::sql
