// The client's JSON text writer of operations and request options: compact,
// fields in declaration order, absent optional values as null except the
// fields the wire form leaves out (document operations: document_op_writer.h).
// Families this build cannot write yet, and
// non-finite floats (which have no JSON form), fail the write instead of
// sending something the server would misread.
#pragma once

#include <string>

#include "base/error.h"
#include "model/request_op.h"
#include "model/request_options.h"

namespace quorvyn::protocol {

base::Status client_op_write_json(const model::RequestOp& op, std::string& out);
void client_request_options_write_json(const model::RequestOptions& options, std::string& out);

}  // namespace quorvyn::protocol
