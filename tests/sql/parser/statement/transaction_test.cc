#include <gtest/gtest.h>

#include "sql/parser/statement/dispatch_test_util.h"
#include "sql/parser/statement/transaction.h"

namespace quorvyn::sql {
namespace {

using testing::parsed_as;
using testing::statement_kind_or_error;

TEST(TransactionStatements, ReduceTheirModesToOneOperation) {
  struct Case {
    std::string_view sql;
    TxnOp op;
  };
  const Case cases[] = {
      {"BEGIN", TxnOp::Begin},
      {"begin work", TxnOp::Begin},
      {"BEGIN TRANSACTION", TxnOp::Begin},
      {"BEGIN READ WRITE", TxnOp::Begin},
      {"BEGIN ISOLATION LEVEL SERIALIZABLE", TxnOp::BeginSerializable},
      {"BEGIN ISOLATION LEVEL READ COMMITTED, READ WRITE", TxnOp::BeginReadCommitted},
      {"BEGIN ISOLATION LEVEL READ UNCOMMITTED", TxnOp::BeginReadCommitted},
      {"BEGIN ISOLATION LEVEL SERIALIZABLE ISOLATION LEVEL READ COMMITTED", TxnOp::BeginReadCommitted},
      {"BEGIN ISOLATION LEVEL SERIALIZABLE,", TxnOp::BeginSerializable},
      {"BEGIN READ WRITE ISOLATION LEVEL SNAPSHOT", TxnOp::Begin},
      {"START TRANSACTION ISOLATION LEVEL READ COMMITTED", TxnOp::BeginReadCommitted},
      {"start transaction", TxnOp::Begin},
      {"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ", TxnOp::SetIsolation},
      {"SET TRANSACTION ISOLATION LEVEL SNAPSHOT", TxnOp::SetIsolation},
      {"SET TRANSACTION ISOLATION LEVEL SERIALIZABLE", TxnOp::SetSerializable},
      {"SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED", TxnOp::SetReadCommitted},
      {"SET SESSION CHARACTERISTICS AS TRANSACTION ISOLATION LEVEL SERIALIZABLE", TxnOp::SetSerializable},
      {"set session characteristics as transaction", TxnOp::SetIsolation},
      {"COMMIT", TxnOp::Commit},
      {"COMMIT WORK", TxnOp::Commit},
      {"COMMIT TRANSACTION;", TxnOp::Commit},
      {"ROLLBACK", TxnOp::Rollback},
      {"ROLLBACK TRANSACTION", TxnOp::Rollback},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed_as<TxnOp>(c.sql), c.op) << c.sql;
}

TEST(TransactionStatements, SavepointActionsNameOneWord) {
  using K = SavepointAction::Kind;
  struct Case {
    std::string_view sql;
    SavepointAction action;
  };
  const Case cases[] = {
      {"SAVEPOINT s1", {K::Set, "s1"}},
      {"ROLLBACK TO s1", {K::RollbackTo, "s1"}},
      {"ROLLBACK TO SAVEPOINT s1", {K::RollbackTo, "s1"}},
      {"rollback work to savepoint S1", {K::RollbackTo, "S1"}},
      {"RELEASE s1", {K::Release, "s1"}},
      {"RELEASE SAVEPOINT s1", {K::Release, "s1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed_as<SavepointAction>(c.sql), c.action) << c.sql;
}

TEST(TransactionStatements, RefusalsNameWhatIsMissing) {
  struct Case {
    std::string_view sql;
    std::string_view error;
  };
  const Case cases[] = {
      {"START", "syntax error: expected `transaction`, got None"},
      {"START WORK", "syntax error: expected `transaction`, got Some(Word(\"WORK\"))"},
      {"START TRANSACTION READ ONLY",
       "syntax error: READ ONLY transactions are not supported: send reads as queries instead"},
      {"BEGIN ISOLATION LEVEL READ", "syntax error: expected READ COMMITTED or READ UNCOMMITTED"},
      {"BEGIN ISOLATION LEVEL READ WRITE", "syntax error: expected READ COMMITTED or READ UNCOMMITTED"},
      {"BEGIN ISOLATION LEVEL",
       "syntax error: expected an isolation level: REPEATABLE READ, READ COMMITTED or READ UNCOMMITTED"},
      {"BEGIN ISOLATION LEVEL CHAOS",
       "syntax error: expected an isolation level: REPEATABLE READ, READ COMMITTED or READ UNCOMMITTED"},
      {"BEGIN ISOLATION SERIALIZABLE", "syntax error: expected `level`, got Some(Word(\"SERIALIZABLE\"))"},
      {"BEGIN ISOLATION LEVEL REPEATABLE", "syntax error: expected `read`, got None"},
      {"SET SESSION TIME ZONE 'UTC'", "syntax error: expected `characteristics`, got Some(Word(\"TIME\"))"},
      {"SET SESSION CHARACTERISTICS TRANSACTION", "syntax error: expected `as`, got Some(Word(\"TRANSACTION\"))"},
      {"COMMIT AND CHAIN", "syntax error: unexpected trailing token Word(\"AND\")"},
      {"BEGIN READ", "syntax error: unexpected trailing token Word(\"READ\")"},
      {"SAVEPOINT", "syntax error: expected identifier, got None"},
      {"SAVEPOINT 1", "syntax error: expected identifier, got Some(Int(1))"},
      {"ROLLBACK TO", "syntax error: expected identifier, got None"},
      {"RELEASE SAVEPOINT", "syntax error: expected identifier, got None"},
      {"END", "syntax error: unsupported or empty statement near Some(Word(\"END\"))"},
      {"ABORT", "syntax error: unsupported or empty statement near Some(Word(\"ABORT\"))"},
  };
  for (const auto& c : cases) EXPECT_EQ(statement_kind_or_error(c.sql), c.error) << c.sql;
}

TEST(TransactionModes, StopAtTheFirstTokenThatIsNotAMode) {
  auto tokens = sql_tokenize("READ WRITE, ISOLATION LEVEL SERIALIZABLE READ COMMITTED");
  ASSERT_TRUE(tokens);
  SqlParser p(std::move(*tokens));
  auto choice = sql_parse_transaction_modes(p);
  ASSERT_TRUE(choice) << choice.error().message();
  EXPECT_EQ(*choice, IsolationChoice::Serializable);
  EXPECT_EQ(p.cursor(), 6u);  // on READ COMMITTED, which is not a mode on its own

  SqlParser empty({});
  EXPECT_EQ(sql_parse_transaction_modes(empty).value(), IsolationChoice::Snapshot);
}

}  // namespace
}  // namespace quorvyn::sql
