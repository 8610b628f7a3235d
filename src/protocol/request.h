// The request envelope: one operation for one database, with the caller's
// options and routing fields. Field order is the order the client writes them
// and the order of the array form.
//
// The server reads it as a record, object or array ("invalid type: {}, expected
// struct QuorvynRequest" otherwise). `request_id`, `database` and `op` are
// required; `options` and `hop_count` take their defaults when absent; the
// optional texts and `principal` may be left out of an object (the array form
// must still hold them, as the client's null). The operation is read in place
// on the same reader, so the nesting limit counts from the envelope's own
// bracket; a shape error of the operation that has no position is given the
// reader's. A family this build lacks stays an invalid request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json/record_spec.h"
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

const base::RecordSpec<QuorvynRequest>& json_reader(base::JsonTag<QuorvynRequest>);

// A REQUEST frame body (byte input: strings checked for UTF-8); only white
// space may follow the envelope.
base::Result<QuorvynRequest> proto_request_read_json(std::string_view body);
// A parsed value (bare errors, same nesting limit).
base::Result<QuorvynRequest> proto_request_from_value(const nlohmann::json& value);

}  // namespace quorvyn::protocol
