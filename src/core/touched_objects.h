// The objects one request touches (its footprint), named alike across data
// models as (database, "kind:name") pairs: "namespace:", "collection:",
// "graph:", "database:" from the operation's named resources, and "table:"
// (lower-cased) from the SQL text. While a cross-model transaction holds some
// objects, a request whose footprint meets them waits.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/request_op.h"

namespace quorvyn::core {

using FootprintEntry = std::pair<std::string, std::string>;  // (database, object)

struct RequestFootprint {
  std::string database;
  // Ordered by database, then object, in byte order; no duplicates.
  std::vector<FootprintEntry> objects;
  // False when the SQL text may reach tables the scan could not name (an
  // unterminated quote, USING, COPY, ...): such a request must be treated as
  // touching every table of its database.
  bool complete = true;

  bool operator==(const RequestFootprint&) const = default;
};

RequestFootprint pipeline_request_footprint(std::string_view database, const model::RequestOp& op);

// Whether two footprints share an object; an incomplete SQL footprint meets
// every "table:" object of its database.
bool pipeline_footprints_meet(const RequestFootprint& a, const RequestFootprint& b);

}  // namespace quorvyn::core
