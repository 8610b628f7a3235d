// Per-request options, the `options` of a request envelope. Every field has a
// default, so {} and [] both give the default record: cache disabled, output
// native, consistency strong_primary, nothing else. The reader checks form
// only; ranges and combinations are request validation's business.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/json/record_spec.h"
#include "model/cache_policy.h"
#include "model/llm_op.h"
#include "model/op_names.h"

namespace quorvyn::model {

struct RequestOptions {
  CachePolicy cache;
  OutputFormat output = OutputFormat::Native;
  ReadConsistency consistency = ReadConsistency::StrongPrimary;
  std::optional<std::uint64_t> timeout_ms;
  std::optional<LlmOptions> llm;
  std::optional<std::string> traceparent;
  std::optional<std::string> txn;
  std::optional<std::string> saga;

  bool operator==(const RequestOptions&) const = default;
};

inline constexpr std::array<std::string_view, 8> kRequestOptionsFields = {
    "cache", "output", "consistency", "timeout_ms", "llm", "traceparent", "txn", "saga"};

// Object (unknown keys skipped) or array of the fields in declaration order
// (a short array leaves the rest at their defaults); anything else "invalid
// type: {}, expected struct RequestOptions".
const base::RecordSpec<RequestOptions>& json_reader(base::JsonTag<RequestOptions>);

// Text form at the reader's position; the reader is left after the value.
base::Result<RequestOptions> op_request_options_deserialize(base::JsonText& t);

}  // namespace quorvyn::model
