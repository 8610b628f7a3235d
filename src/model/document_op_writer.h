// The compact JSON text of a document operation and of the records it carries,
// in the form the readers take back (document_op.h): no white space, members in
// declaration order, JSON values and maps with their keys in byte order. A few
// members are left out when they hold nothing (`return` when None,
// `expected_version` of an operation when absent, an empty `sort`, default index
// and collection options); optional values elsewhere are written as null.
// Writing appends to the caller's buffer in one pass and cannot fail; a
// non-finite schema bound, which JSON cannot hold, is written as null.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/document_op.h"

namespace quorvyn::model {

// The operation: a bare name for the three variants without body, else
// {"Name":{...}}. Every operation written reads back as an equal operation.
void op_document_op_write_json(std::string& out, const DocumentOp& op);

// The pieces, each in the form its reader takes.
void op_filter_write_json(std::string& out, const DocumentFilter& filter);
void op_sort_keys_write_json(std::string& out, const std::vector<SortKey>& keys);
void op_aggregate_stage_write_json(std::string& out, const AggregateStage& stage);
void op_bulk_op_write_json(std::string& out, const BulkOp& op);
// The operators of an update as an object (only those that are not empty).
void op_document_update_write_json(std::string& out, const DocumentUpdate& update);

// `s` as a JSON string: quote, backslash and control bytes escaped, every
// other byte copied as it is.
void op_json_append_string(std::string& out, std::string_view s);

}  // namespace quorvyn::model
