#include "model/twopc_op.h"

#include "model/op_field_names.h"

namespace quorvyn::model {

namespace twopc_op_detail {

// The document operation of a Prepare, read on the same path as the Prepare.
base::JsonLazyReader<base::EnumSpec<DocumentOp>> document_op_reader() { return {&op_document_op_spec}; }

base::RecordSpec<TwoPcPrepare> prepare_spec() {
  const auto& f = op_fields::kTwoPcPrepare;
  return base::RecordSpec<TwoPcPrepare>("Prepare")
      .required(f[0], &TwoPcPrepare::txn)
      .required(f[1], &TwoPcPrepare::coordinator)
      .required(f[2], &TwoPcPrepare::database)
      .custom(f[3], true, document_op_reader(),
              [](TwoPcPrepare& out, DocumentOp&& op) { out.op = std::make_unique<DocumentOp>(std::move(op)); });
}

template <typename T>
base::RecordSpec<T> txn_spec(std::string_view name) {
  return base::RecordSpec<T>(std::string(name)).required(kTwoPcTxnFields[0], &T::txn);
}

}  // namespace twopc_op_detail

const base::EnumSpec<TwoPcOp>& op_twopc_op_spec() {
  namespace d = twopc_op_detail;
  static const auto spec = base::EnumSpec<TwoPcOp>("TwoPcOp")
                               .record(kTwoPcOpNames[0], d::prepare_spec())
                               .record(kTwoPcOpNames[1], d::txn_spec<TwoPcCommit>("Commit"))
                               .record(kTwoPcOpNames[2], d::txn_spec<TwoPcAbort>("Abort"))
                               .record(kTwoPcOpNames[3], d::txn_spec<TwoPcStatusQuery>("StatusQuery"))
                               .record(kTwoPcOpNames[4], d::txn_spec<TwoPcSettle>("Settle"));
  return spec;
}

}  // namespace quorvyn::model
