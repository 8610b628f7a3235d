// Fuzz entry of the document operation readers: the bytes are read as one
// operation from text and, when they parse as JSON, from the parsed value.
// Any refusal is fine as long as it is a reader refusal (Serde). An operation
// that reads must write as JSON that reads back as the same operation, on
// both paths; anything else is a crash, a hang or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/json/json.h"
#include "model/document_op.h"
#include "model/document_op_writer.h"
#include "model/op_debug_table.h"

namespace {

void document_fuzz_require_refusal(const quorvyn::base::EngineError& e) {
  if (e.kind() != quorvyn::base::EngineError::Kind::Serde) std::abort();
}

// Written and read back, the operation prints the same debug form (which,
// unlike ==, tells 1 from 1.0).
void document_fuzz_require_round_trip(const quorvyn::model::DocumentOp& op) {
  namespace model = quorvyn::model;
  std::string text;
  model::op_document_op_write_json(text, op);
  auto again = model::op_document_op_from_text(text);
  if (!again || model::debug_string(*again) != model::debug_string(op)) std::abort();
  auto parsed = quorvyn::base::parse_json_strict(text);
  if (!parsed) std::abort();
  auto value = model::op_document_op_from_value(*parsed);
  if (!value || model::debug_string(*value) != model::debug_string(op)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace model = quorvyn::model;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto op = model::op_document_op_from_text(text)) {
    document_fuzz_require_round_trip(*op);
  } else {
    document_fuzz_require_refusal(op.error());
  }
  if (auto parsed = quorvyn::base::parse_json_strict(text)) {
    if (auto op = model::op_document_op_from_value(*parsed)) {
      document_fuzz_require_round_trip(*op);
    } else {
      document_fuzz_require_refusal(op.error());
    }
  }
  return 0;
}
