// The four operation families whose operations and wire forms are not built
// yet: document, cache, vector and graph. Each is an empty placeholder type so
// that RequestOp has its eight families from the start; a request of one of
// them is refused when read (op_family_unavailable) and never reaches a module.
#pragma once

#include <string_view>

#include "base/error.h"

namespace quorvyn::model {

struct DocumentOp {};
struct CacheOp {};
struct VectorOp {};
struct GraphOp {};

// "the `{family}` operation family is not available in this build", as an
// invalid request.
base::EngineError op_family_unavailable(std::string_view family);

}  // namespace quorvyn::model
