#include "model/op_copy.h"

#include <memory>
#include <type_traits>

namespace quorvyn::model {

DocumentOp op_document_op_clone(const DocumentOp& op) { return op; }

CacheOp op_cache_op_clone(const CacheOp& op) { return op; }

std::vector<CacheOp> op_cache_ops_clone(const std::vector<CacheOp>& ops) {
  std::vector<CacheOp> out;
  out.reserve(ops.size());
  for (const auto& op : ops) out.push_back(op_cache_op_clone(op));
  return out;
}

TwoPcOp op_twopc_op_clone(const TwoPcOp& op) {
  return std::visit(
      [](const auto& v) -> TwoPcOp {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, TwoPcPrepare>) {
          TwoPcPrepare out{v.txn, v.coordinator, v.database, nullptr};
          if (v.op) out.op = std::make_unique<DocumentOp>(op_document_op_clone(*v.op));
          return out;
        } else {
          return v;
        }
      },
      op);
}

RequestOp op_request_op_clone(const RequestOp& op) {
  return std::visit(
      [&](const auto& payload) -> RequestOp {
        using T = std::decay_t<decltype(payload)>;
        constexpr std::size_t kIndex = [] {
          if constexpr (std::is_same_v<T, SqlOp>) return 0;
          if constexpr (std::is_same_v<T, DocumentOp>) return 1;
          if constexpr (std::is_same_v<T, CacheOp>) return 2;
          if constexpr (std::is_same_v<T, VectorOp>) return 3;
          if constexpr (std::is_same_v<T, GraphOp>) return 4;
          if constexpr (std::is_same_v<T, LlmOp>) return 5;
          if constexpr (std::is_same_v<T, AdminOp>) return 6;
          return 7;
        }();
        if constexpr (std::is_same_v<T, TwoPcOp>) {
          return RequestOp(std::in_place_index<7>, op_twopc_op_clone(payload));
        } else if constexpr (std::is_same_v<T, DocumentOp>) {
          return RequestOp(std::in_place_index<1>, op_document_op_clone(payload));
        } else if constexpr (std::is_same_v<T, CacheOp>) {
          return RequestOp(std::in_place_index<2>, op_cache_op_clone(payload));
        } else {
          // Every member of these families owns its storage by value.
          return RequestOp(std::in_place_index<kIndex>, payload);
        }
      },
      op);
}

}  // namespace quorvyn::model
