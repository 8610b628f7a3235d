// The two-phase-commit family: the messages a distributed transaction's
// coordinator and its participants exchange. Every variant is a record and
// every field is required. Prepare owns the document operation whose writes the
// participant stages through a single-owner pointer, which keeps the operation
// small; it is therefore move-only (op_twopc_op_clone copies it).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <variant>

#include "base/json/enum_spec.h"
#include "model/request_op_families.h"

namespace quorvyn::model {

struct TwoPcPrepare {
  std::string txn;
  std::string coordinator;
  std::string database;
  std::unique_ptr<DocumentOp> op;
};
struct TwoPcCommit {
  std::string txn;
};
struct TwoPcAbort {
  std::string txn;
};
struct TwoPcStatusQuery {
  std::string txn;
};
struct TwoPcSettle {
  std::string txn;
};

using TwoPcOp = std::variant<TwoPcPrepare, TwoPcCommit, TwoPcAbort, TwoPcStatusQuery, TwoPcSettle>;

inline constexpr std::array<std::string_view, 5> kTwoPcOpNames = {"Prepare", "Commit", "Abort", "StatusQuery",
                                                                  "Settle"};
inline constexpr std::array<std::string_view, 1> kTwoPcTxnFields = {"txn"};

// The family payload (variant name and payload), both forms.
const base::EnumSpec<TwoPcOp>& op_twopc_op_spec();

}  // namespace quorvyn::model
