// Copies of operations: a copy is a complete, independent value that shares
// no storage with its source (texts, byte strings, lists, maps and JSON values
// are duplicated to any depth; numbers, flags and small enums copied as they
// are). Copying cannot fail; running out of memory ends the process.
//
// Most of the model's types copy through their own copy constructors. The
// two-phase-commit Prepare owns its document operation through a single-owner
// pointer, which makes TwoPcOp and RequestOp move-only: these functions are the
// way to copy them.
#pragma once

#include <vector>

#include "model/request_op.h"

namespace quorvyn::model {

RequestOp op_request_op_clone(const RequestOp& op);
TwoPcOp op_twopc_op_clone(const TwoPcOp& op);
DocumentOp op_document_op_clone(const DocumentOp& op);
CacheOp op_cache_op_clone(const CacheOp& op);
std::vector<CacheOp> op_cache_ops_clone(const std::vector<CacheOp>& ops);

}  // namespace quorvyn::model
