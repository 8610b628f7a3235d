#include "protocol/prepare_payload.h"

#include "base/json/json.h"
#include "model/document_op_writer.h"

namespace quorvyn::protocol {

namespace prepare_payload_detail {

const base::RecordSpec<PreparePayload>& spec() {
  using OpReader = base::JsonLazyReader<base::EnumSpec<model::DocumentOp>>;
  static const auto s = base::RecordSpec<PreparePayload>("PreparePayload")
                            .required("database", &PreparePayload::database)
                            .required("op", &PreparePayload::op, OpReader{&model::op_document_op_spec});
  return s;
}

}  // namespace prepare_payload_detail

std::string proto_prepare_payload_write(std::string_view database, const model::DocumentOp& op) {
  std::string out;
  out.reserve(128);
  out += "{\"database\":";
  model::op_json_append_string(out, database);
  out += ",\"op\":";
  model::op_document_op_write_json(out, op);
  out += '}';
  return out;
}

base::Result<PreparePayload> proto_prepare_payload_read(std::string_view text) {
  auto r = base::read_json_text(text, prepare_payload_detail::spec(), base::JsonInput::Bytes);
  if (!r) return base::fail(base::EngineError::serde("could not decode the PREPARE payload: " + r.error().message()));
  return r;
}

}  // namespace quorvyn::protocol
