// Transaction and savepoint statements: the operation a `Txn` statement
// carries, the isolation a mode list reduces to, and savepoint actions.
#pragma once

#include <cstdint>
#include <string>

namespace quorvyn::sql {

// What a transaction-mode list reduces to; snapshot is the default.
enum class IsolationChoice : std::uint8_t { Snapshot, ReadCommitted, Serializable };

enum class TxnOp : std::uint8_t {
  Begin,
  Commit,
  Rollback,
  SetIsolation,
  BeginSerializable,
  SetSerializable,
  BeginReadCommitted,
  SetReadCommitted,
};

// The operation of BEGIN / START TRANSACTION, and of SET TRANSACTION / SET
// SESSION CHARACTERISTICS AS TRANSACTION, for an isolation choice.
TxnOp sql_txn_begin_op(IsolationChoice c);
TxnOp sql_txn_set_op(IsolationChoice c);

struct SavepointAction {
  enum class Kind : std::uint8_t { Set, RollbackTo, Release };
  Kind kind = Kind::Set;
  std::string name;  // one word as written
  bool operator==(const SavepointAction&) const = default;
};

}  // namespace quorvyn::sql
