// Pairing the sub-operations of a cache Pipeline, Transaction or ScriptRun with
// the per-command entries of the parent response's `results` array, so that
// replication can derive one event per sub-operation that succeeded.
//
// Entries are walked by index up to the shorter of the two lists. An entry
// counts only when it is an object with a member named exactly `ok` whose value
// reads as a response payload (a bare variant name, or an object of one
// member); anything else, a failed command included, is skipped silently.
// Each success becomes a synthetic response: status ok, the parent's
// request id, that payload, default diagnostics. Nothing here fails.
#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/op_copy.h"
#include "model/request_op.h"
#include "protocol/response.h"

namespace quorvyn::protocol {

struct PipelineSubResult {
  std::size_t index = 0;     // position of the sub-operation
  QuorvynResponse response;  // the synthetic response of that sub-operation
};

// Steps that need no sub-operation: the successful entries among the first
// `op_count` of `results` (not an array: none).
std::vector<PipelineSubResult> pipeline_successful_sub_results(std::size_t op_count, const nlohmann::json& results,
                                                               const QuorvynResponse& parent);

// The events of the successful sub-operations, in sub-operation order.
// `derive(const model::RequestOp&, const QuorvynResponse&)` is the per-operation
// derivation (with the parent's context bound in) and returns an optional
// event; it is handed a Cache operation holding a copy of the sub-operation.
template <typename Event, typename Derive>
std::vector<Event> pipeline_derive_result_events(const std::vector<model::CacheOp>& ops, const nlohmann::json& results,
                                                 const QuorvynResponse& parent, Derive&& derive) {
  std::vector<Event> out;
  for (PipelineSubResult& sub : pipeline_successful_sub_results(ops.size(), results, parent)) {
    model::RequestOp op(std::in_place_type<model::CacheOp>, model::op_cache_op_clone(ops[sub.index]));
    std::optional<Event> event =
        derive(static_cast<const model::RequestOp&>(op), static_cast<const QuorvynResponse&>(sub.response));
    if (event) out.push_back(std::move(*event));
  }
  return out;
}

}  // namespace quorvyn::protocol
