#include "protocol/pipeline_events.h"

#include <algorithm>

namespace quorvyn::protocol {

std::vector<PipelineSubResult> pipeline_successful_sub_results(std::size_t op_count, const nlohmann::json& results,
                                                               const QuorvynResponse& parent) {
  std::vector<PipelineSubResult> out;
  if (!results.is_array()) return out;
  std::size_t n = std::min(op_count, results.size());
  for (std::size_t i = 0; i < n; ++i) {
    const nlohmann::json& entry = results[i];
    if (!entry.is_object()) continue;
    auto ok = entry.find("ok");
    if (ok == entry.end()) continue;
    auto data = response_data_from_value(*ok);
    if (!data) continue;
    out.push_back({i, response_success(parent.request_id, std::move(*data))});
  }
  return out;
}

}  // namespace quorvyn::protocol
