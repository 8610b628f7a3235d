// What request validation and authorisation need to know of an operation
// without executing it: whether it writes, and which named resources (database,
// namespace, collection, graph) it carries. A document operation writes unless
// it is one of the seven reads (model::op_document_op_is_read); it names its
// collection, a rename also the new name, a lookup stage its other collection. Families whose operations are not
// modelled yet carry nothing and count as reads here; their readers refuse them
// before they can reach these checks.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/request_op.h"

namespace quorvyn::protocol {

bool proto_op_is_write(const model::RequestOp& op);

// (label, value) pairs in the operation's order; labels are static texts.
std::vector<std::pair<std::string_view, std::string>> proto_op_resource_labels(const model::RequestOp& op);

}  // namespace quorvyn::protocol
