// The per-request copies that every telemetry, audit and authorisation call
// receives: built before anything can fail and kept until the request ends.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/cache_policy.h"
#include "model/op_names.h"
#include "model/output_format.h"

namespace quorvyn::core {

struct RequestContext {
  std::string request_id;
  std::string database;
  std::optional<std::string> user;  // absent without a principal
  std::vector<std::string> roles;
  std::map<std::string, std::vector<std::string>> database_grants;
  std::optional<std::string> correlation_id;
  std::string node_name;
  std::string region_name;
  model::CachePolicy cache;
  model::OutputFormat output = model::OutputFormat::Native;
  model::ReadConsistency consistency = model::ReadConsistency::StrongPrimary;
  std::uint64_t started_at_ms = 0;  // whole milliseconds since 1970
};

// Milliseconds since 1970 on the wall clock; 0 when the clock reads earlier.
std::uint64_t pipeline_now_ms() noexcept;
// now - start, 0 when now is earlier.
inline std::uint64_t pipeline_elapsed_ms(std::uint64_t start_ms, std::uint64_t now_ms) noexcept {
  return now_ms > start_ms ? now_ms - start_ms : 0;
}

}  // namespace quorvyn::core
