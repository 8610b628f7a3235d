#include "sql/parser/statement/transaction.h"

#include "sql/parser/statement/statement.h"

namespace quorvyn::sql {
namespace transaction_detail {

// ISOLATION LEVEL has been read; reads the level itself.
base::Result<IsolationChoice> read_isolation_level(SqlParser& p) {
  if (p.peek_keyword("serializable")) {
    p.advance();
    return IsolationChoice::Serializable;
  }
  if (p.peek_keyword("snapshot")) {
    p.advance();
    return IsolationChoice::Snapshot;
  }
  if (p.peek_keyword("repeatable")) {
    p.advance();
    if (auto st = p.expect_keyword("read"); !st) return base::fail(st.error());
    return IsolationChoice::Snapshot;
  }
  if (p.peek_keyword("read")) {
    p.advance();
    if (p.peek_keyword("committed") || p.peek_keyword("uncommitted")) {
      p.advance();
      return IsolationChoice::ReadCommitted;
    }
    return base::fail(SqlParser::syntax_error("expected READ COMMITTED or READ UNCOMMITTED"));
  }
  return base::fail(
      SqlParser::syntax_error("expected an isolation level: REPEATABLE READ, READ COMMITTED or READ UNCOMMITTED"));
}

base::Result<SqlStatement> txn_with_modes(SqlParser& p, TxnOp (*op_for)(IsolationChoice)) {
  auto choice = sql_parse_transaction_modes(p);
  if (!choice) return base::fail(choice.error());
  return SqlStatement{op_for(*choice)};
}

base::Result<SqlStatement> savepoint_named(SqlParser& p, SavepointAction::Kind kind) {
  auto name = p.expect_identifier();
  if (!name) return base::fail(name.error());
  return SqlStatement{SavepointAction{kind, std::move(*name)}};
}

}  // namespace transaction_detail

TxnOp sql_txn_begin_op(IsolationChoice c) {
  switch (c) {
    case IsolationChoice::ReadCommitted:
      return TxnOp::BeginReadCommitted;
    case IsolationChoice::Serializable:
      return TxnOp::BeginSerializable;
    case IsolationChoice::Snapshot:
      break;
  }
  return TxnOp::Begin;
}

TxnOp sql_txn_set_op(IsolationChoice c) {
  switch (c) {
    case IsolationChoice::ReadCommitted:
      return TxnOp::SetReadCommitted;
    case IsolationChoice::Serializable:
      return TxnOp::SetSerializable;
    case IsolationChoice::Snapshot:
      break;
  }
  return TxnOp::SetIsolation;
}

base::Result<IsolationChoice> sql_parse_transaction_modes(SqlParser& p) {
  IsolationChoice choice = IsolationChoice::Snapshot;
  while (true) {
    if (p.peek_keyword("read") && p.peek_keyword_after("write")) {
      p.advance();
      p.advance();
    } else if (p.peek_keyword("read") && p.peek_keyword_after("only")) {
      return base::fail(
          SqlParser::syntax_error("READ ONLY transactions are not supported: send reads as queries instead"));
    } else if (p.peek_keyword("isolation")) {
      p.advance();
      if (auto st = p.expect_keyword("level"); !st) return base::fail(st.error());
      auto level = transaction_detail::read_isolation_level(p);
      if (!level) return base::fail(level.error());
      choice = *level;
    } else {
      return choice;
    }
    if (p.peek_symbol(',')) p.advance();
  }
}

base::Result<SqlStatement> sql_parse_begin(SqlParser& p) {
  if (auto st = p.expect_keyword("begin"); !st) return base::fail(st.error());
  parser_skip_work_or_transaction(p);
  return transaction_detail::txn_with_modes(p, sql_txn_begin_op);
}

base::Result<SqlStatement> sql_parse_start_transaction(SqlParser& p) {
  if (auto st = p.expect_keyword("start"); !st) return base::fail(st.error());
  if (auto st = p.expect_keyword("transaction"); !st) return base::fail(st.error());
  return transaction_detail::txn_with_modes(p, sql_txn_begin_op);
}

base::Result<SqlStatement> sql_parse_set_transaction(SqlParser& p) {
  if (auto st = p.expect_keyword("set"); !st) return base::fail(st.error());
  if (p.peek_keyword("session")) {
    p.advance();
    if (auto st = p.expect_keyword("characteristics"); !st) return base::fail(st.error());
    if (auto st = p.expect_keyword("as"); !st) return base::fail(st.error());
  }
  if (auto st = p.expect_keyword("transaction"); !st) return base::fail(st.error());
  return transaction_detail::txn_with_modes(p, sql_txn_set_op);
}

base::Result<SqlStatement> sql_parse_commit(SqlParser& p) {
  if (auto st = p.expect_keyword("commit"); !st) return base::fail(st.error());
  parser_skip_work_or_transaction(p);
  return SqlStatement{TxnOp::Commit};
}

base::Result<SqlStatement> sql_parse_rollback(SqlParser& p) {
  if (auto st = p.expect_keyword("rollback"); !st) return base::fail(st.error());
  parser_skip_work_or_transaction(p);
  if (!p.peek_keyword("to")) return SqlStatement{TxnOp::Rollback};
  p.advance();
  if (p.peek_keyword("savepoint")) p.advance();
  return transaction_detail::savepoint_named(p, SavepointAction::Kind::RollbackTo);
}

base::Result<SqlStatement> sql_parse_savepoint(SqlParser& p) {
  if (auto st = p.expect_keyword("savepoint"); !st) return base::fail(st.error());
  return transaction_detail::savepoint_named(p, SavepointAction::Kind::Set);
}

base::Result<SqlStatement> sql_parse_release(SqlParser& p) {
  if (auto st = p.expect_keyword("release"); !st) return base::fail(st.error());
  if (p.peek_keyword("savepoint")) p.advance();
  return transaction_detail::savepoint_named(p, SavepointAction::Kind::Release);
}

}  // namespace quorvyn::sql
