// The PREPARE payload of a two-phase commit of a document write between nodes:
// the coordinator writes {"database":"...","op":<DocumentOp>} (compact, members
// in this order) and each participant reads it back on the text path of the
// operation readers, as an object of the two members or an array of the two
// values. A payload written here always reads back as an equal operation.
#pragma once

#include <string>
#include <string_view>

#include "base/error.h"
#include "model/document_op.h"

namespace quorvyn::protocol {

struct PreparePayload {
  std::string database;
  model::DocumentOp op;

  bool operator==(const PreparePayload&) const = default;
};

std::string proto_prepare_payload_write(std::string_view database, const model::DocumentOp& op);

// A whole text (only white space may follow). A refusal is a Serde error
// "could not decode the PREPARE payload: {reader message}".
base::Result<PreparePayload> proto_prepare_payload_read(std::string_view text);

}  // namespace quorvyn::protocol
