// The request envelope: one operation for one database, with the caller's
// options and routing fields. Field order is the order the client writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/principal.h"
#include "model/request_op.h"
#include "model/request_options.h"

namespace quorvyn::protocol {

struct QuorvynRequest {
  std::string request_id;
  std::string database;
  std::optional<std::string> region_hint;
  model::RequestOp op;
  model::RequestOptions options;
  std::optional<model::Principal> principal;
  std::optional<std::string> origin_region;
  std::uint32_t hop_count = 0;
  std::optional<std::uint64_t> routing_epoch;
  std::optional<std::string> correlation_id;
};

}  // namespace quorvyn::protocol
