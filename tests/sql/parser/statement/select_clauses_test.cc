#include <gtest/gtest.h>

#include "select_test_util.h"
#include "sql/parser/order_by.h"
#include "sql/parser/statement/select/clauses.h"

namespace quorvyn::sql {
namespace {

using select_testing::parse_query;
using select_testing::QueryCase;

TEST(SelectOrderBy, ReadsPositionsNamesExpressionsDirectionsAndNulls) {
  const QueryCase cases[] = {
      {"SELECT a, b FROM t ORDER BY 2 DESC, name NULLS FIRST, a + b",
       "cols(a,b) | from t | order pos:2 desc, name:name asc nulls-first, expr:a + b asc"},
      {"SELECT a FROM t ORDER BY 0", "cols(a) | from t | order pos:0 asc"},
      {"SELECT a FROM t ORDER BY t.a ASC NULLS LAST", "cols(a) | from t | order name:t.a asc nulls-last"},
      {"SELECT a FROM t ORDER BY a ASC DESC", "cols(a) | from t | order name:a asc <stops at Word(\"DESC\")>"},
      {"SELECT a FROM t ORDER BY a NULLS LOW", "syntax error: expected FIRST or LAST after NULLS in ORDER BY"},
      {"SELECT a FROM t ORDER BY a NULLS", "syntax error: expected FIRST or LAST after NULLS in ORDER BY"},
      {"SELECT sum(a) OVER (ORDER BY 1) FROM t",
       "syntax error: ORDER BY 1 is not supported inside OVER (...): a window's ORDER BY sorts the input rows of its "
       "partition, which have no output positions to number — name the column instead"},
      // Inside OVER only a column is read; the `+` is left to the OVER reader.
      {"SELECT sum(a) OVER (ORDER BY a + 1) FROM t", "syntax error: expected `)`, got Some(Sym('+'))"},
      {"SELECT sum(a) OVER (ORDER BY t.a DESC NULLS FIRST) FROM t",
       "items(win:sum(a) order(name:t.a desc nulls-first)) | from t"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_query(c.sql), c.expected) << c.sql;
}

TEST(SelectFetchFirst, ReadsTheCountOrRefuses) {
  const QueryCase cases[] = {
      {"SELECT a FROM t FETCH FIRST 5 ROWS ONLY", "cols(a) | from t | limit 5"},
      {"SELECT a FROM t FETCH NEXT 1 ROW ONLY", "cols(a) | from t | limit 1"},
      {"SELECT a FROM t FETCH FIRST ROW ONLY", "cols(a) | from t | limit 1"},
      {"SELECT a FROM t FETCH FIRST 0 ROWS ONLY", "cols(a) | from t | limit 0"},
      {"SELECT a FROM t FETCH 5 ROWS ONLY", "syntax error: FETCH is written `FETCH FIRST <n> ROWS ONLY`"},
      {"SELECT a FROM t FETCH FIRST 5 ONLY", "syntax error: FETCH FIRST <n> is followed by ROWS ONLY"},
      {"SELECT a FROM t FETCH FIRST 5", "syntax error: FETCH FIRST <n> is followed by ROWS ONLY"},
      {"SELECT a FROM t FETCH FIRST 5 ROWS WITH TIES",
       "syntax error: FETCH FIRST ... WITH TIES is not supported: it returns the rows past the count that tie on the "
       "sort key, and this engine cuts at exactly the count"},
      {"SELECT a FROM t FETCH FIRST 5 ROWS", "syntax error: expected `only`, got None"},
      {"SELECT a FROM t FETCH FIRST 'x' ROWS ONLY",
       "syntax error: expected a non-negative FETCH FIRST count, got Some(Str(\"x\"))"},
      {"SELECT a FROM t FETCH FIRST", "syntax error: expected a non-negative FETCH FIRST count, got None"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_query(c.sql), c.expected) << c.sql;
}

TEST(SelectForUpdate, AcceptsOneLockModeAndRefusesTheOthers) {
  const QueryCase cases[] = {
      {"SELECT * FROM t WHERE id = 1 FOR UPDATE", "* | from t | where 1 group(s) | for-update"},
      {"SELECT a FROM t FOR UPDATE NOWAIT", "cols(a) | from t | for-update"},
      {"SELECT a FROM t FOR SHARE",
       "syntax error: `FOR SHARE` is not supported: this engine has one row-lock mode, the exclusive one. Use `FOR "
       "UPDATE`, which is stronger, or drop the clause"},
      {"SELECT a FROM t FOR KEY SHARE",
       "syntax error: `FOR KEY SHARE` is not supported: this engine has one row-lock mode, the exclusive one. Use "
       "`FOR UPDATE`, or drop the clause"},
      {"SELECT a FROM t FOR NO KEY UPDATE",
       "syntax error: `FOR NO KEY UPDATE` is not supported: this engine has one row-lock mode. Use `FOR UPDATE`, "
       "which is stronger"},
      {"SELECT a FROM t FOR UPDATE SKIP LOCKED",
       "syntax error: `SKIP LOCKED` is not supported: it changes which rows the statement returns, so accepting and "
       "ignoring it would answer with rows the caller asked to be skipped. Plain `FOR UPDATE` refuses immediately "
       "when a row is already locked"},
      {"SELECT a FROM t FOR UPDATE OF t",
       "syntax error: `FOR UPDATE OF <table>` is not supported: a locking SELECT here reads exactly one table, so "
       "there is no second table to restrict the lock to"},
      {"SELECT a FROM t FOR NOTHING", "syntax error: expected `update`, got Some(Word(\"NOTHING\"))"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_query(c.sql), c.expected) << c.sql;
}

TEST(SelectTableSample, ReadsMethodRateAndSeed) {
  const QueryCase cases[] = {
      {"SELECT a FROM t TABLESAMPLE system (10)", "cols(a) | from t | sample SYSTEM 10000 0"},
      // Halves round away from zero, not to even.
      {"SELECT a FROM t TABLESAMPLE BERNOULLI (0.0005)", "cols(a) | from t | sample BERNOULLI 1 0"},
      {"SELECT a FROM t TABLESAMPLE BERNOULLI (0.0025)", "cols(a) | from t | sample BERNOULLI 3 0"},
      {"SELECT a FROM t TABLESAMPLE BERNOULLI (0.0004)", "cols(a) | from t | sample BERNOULLI 0 0"},
      {"SELECT a FROM t TABLESAMPLE BERNOULLI (12.3456)", "cols(a) | from t | sample BERNOULLI 12346 0"},
      {"SELECT a FROM t TABLESAMPLE BERNOULLI (100)", "cols(a) | from t | sample BERNOULLI 100000 0"},
      {"SELECT a FROM t TABLESAMPLE BERNOULLI (0)", "cols(a) | from t | sample BERNOULLI 0 0"},
      {"SELECT a FROM t x TABLESAMPLE SYSTEM (1e1) REPEATABLE (42)", "cols(a) | from t x | sample SYSTEM 10000 42"},
      {"SELECT a FROM t TABLESAMPLE SYSTEM (10) REPEATABLE (0)", "cols(a) | from t | sample SYSTEM 10000 0"},
      {"SELECT a FROM t TABLESAMPLE BERNOULLI (100.5)", "syntax error: a TABLESAMPLE percentage is from 0 to 100"},
      {"SELECT a FROM t TABLESAMPLE BERNOULLI (-5)", "syntax error: TABLESAMPLE takes a percentage, got Some(Int(-5))"},
      {"SELECT a FROM t TABLESAMPLE BERNOULLI (-0.5)",
       "syntax error: TABLESAMPLE takes a percentage, got Some(Num(Decimal(-5, 1)))"},
      {"SELECT a FROM t TABLESAMPLE BERNOULLI ('10')",
       "syntax error: TABLESAMPLE takes a percentage, got Some(Str(\"10\"))"},
      {"SELECT a FROM t TABLESAMPLE BERNOULLI (", "syntax error: TABLESAMPLE takes a percentage, got None"},
      {"SELECT a FROM t TABLESAMPLE BLOCK (10)",
       "syntax error: TABLESAMPLE takes BERNOULLI or SYSTEM, got Some(Word(\"BLOCK\"))"},
      {"SELECT a FROM t TABLESAMPLE SYSTEM 10", "syntax error: expected `(`, got Some(Int(10))"},
      {"SELECT a FROM t TABLESAMPLE SYSTEM (10) REPEATABLE (1.5)",
       "syntax error: REPEATABLE takes a whole-number seed, got Some(Num(Decimal(15, 1)))"},
      {"SELECT a FROM t TABLESAMPLE SYSTEM (10) REPEATABLE (-1)",
       "syntax error: REPEATABLE takes a whole-number seed, got Some(Int(-1))"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_query(c.sql), c.expected) << c.sql;
}

}  // namespace
}  // namespace quorvyn::sql
