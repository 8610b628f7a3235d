#include "protocol/request.h"

#include "base/json/json.h"

namespace quorvyn::protocol {

namespace request_reader_detail {

// True when a reader message already ends in " at line {} column {}".
bool has_position(std::string_view m) {
  auto at = m.rfind(" at line ");
  if (at == std::string_view::npos) return false;
  std::string_view rest = m.substr(at + 9);
  auto col = rest.find(" column ");
  if (col == std::string_view::npos || col == 0) return false;
  std::string_view line = rest.substr(0, col);
  std::string_view column = rest.substr(col + 8);
  auto digits = [](std::string_view d) { return !d.empty() && d.find_first_not_of("0123456789") == d.npos; };
  return digits(line) && digits(column);
}

base::Result<model::RequestOp> op_from_text(base::JsonText& t) {
  auto op = model::op_request_op_field_read(t);
  if (!op && op.error().kind() == base::EngineError::Kind::Serde && !has_position(op.error().message())) {
    return base::fail(t.locate(op.error()));
  }
  return op;
}

base::Result<model::RequestOp> op_from_node(base::JsonNode n) {
  // The operation reader counts nesting from its own value; check the whole
  // operation against the envelope's budget first.
  if (auto s = n.check_nesting(); !s) return base::fail(std::move(s.error()));
  return model::op_request_op_from_value(n.value());
}

}  // namespace request_reader_detail

const base::RecordSpec<QuorvynRequest>& json_reader(base::JsonTag<QuorvynRequest>) {
  namespace rrd = request_reader_detail;
  static const auto spec = base::RecordSpec<QuorvynRequest>("QuorvynRequest")
                               .required("request_id", &QuorvynRequest::request_id)
                               .required("database", &QuorvynRequest::database)
                               .nullable("region_hint", &QuorvynRequest::region_hint)
                               .required("op", &QuorvynRequest::op,
                                         base::json_custom<model::RequestOp>(&rrd::op_from_text, &rrd::op_from_node))
                               .optional("options", &QuorvynRequest::options)
                               .nullable("principal", &QuorvynRequest::principal)
                               .nullable("origin_region", &QuorvynRequest::origin_region)
                               .optional("hop_count", &QuorvynRequest::hop_count)
                               .optional("routing_epoch", &QuorvynRequest::routing_epoch)
                               .optional("correlation_id", &QuorvynRequest::correlation_id);
  return spec;
}

base::Result<QuorvynRequest> proto_request_read_json(std::string_view body) {
  return base::read_json_text(body, json_reader(base::JsonTag<QuorvynRequest>{}), base::JsonInput::Bytes);
}

base::Result<QuorvynRequest> proto_request_from_value(const nlohmann::json& value) {
  return base::read_json_value(value, json_reader(base::JsonTag<QuorvynRequest>{}));
}

}  // namespace quorvyn::protocol
