// The query-result cache policy of one request (the `cache` of its options).
// Internally tagged by "mode": {"mode": "read_through", "ttl_ms": 5000,
// "scope": "user"}, or positionally ["read_through", 5000, "user"]. The modes
// "read_through" and "refresh" need `ttl_ms` and `scope`; "disabled" and
// "bypass" ignore every other member of the object and take nothing after the
// tag in the array.
#pragma once

#include <cstdint>

#include "base/json/json_text.h"
#include "model/op_names.h"

namespace quorvyn::model {

struct CachePolicy {
  enum class Mode : std::uint8_t { Disabled, ReadThrough, Refresh, Bypass };

  Mode mode = Mode::Disabled;
  // Only meaningful for ReadThrough and Refresh.
  std::uint64_t ttl_ms = 0;
  CacheScope scope = CacheScope::Session;

  bool operator==(const CachePolicy&) const = default;
};

// Reads a policy from text at the reader's position; JSON null is no policy
// and fails ("invalid type: {}, expected internally tagged enum CachePolicy").
base::Result<CachePolicy> op_cache_policy_deserialize(base::JsonText& t);

// A cache scope from a value taken in whole: a string, or an object whose one
// member names the scope and holds null or an empty object.
base::Result<CacheScope> op_cache_scope_from_buffered(const nlohmann::json& value);

}  // namespace quorvyn::model
