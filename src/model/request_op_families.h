// The operation families whose operations and wire forms are not built yet:
// cache, vector and graph. Each is an empty placeholder type so that RequestOp
// has its eight families from the start; a request of one of them is refused
// when read (op_family_unavailable) and never reaches a module. The document
// family's operation is DocumentOp (document_op.h).
#pragma once

#include <string_view>

#include "base/error.h"
#include "model/document_op.h"

namespace quorvyn::model {

struct CacheOp {};
struct VectorOp {};
struct GraphOp {};

// "the `{family}` operation family is not available in this build", as an
// invalid request.
base::EngineError op_family_unavailable(std::string_view family);

}  // namespace quorvyn::model
