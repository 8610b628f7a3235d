#include "model/op_debug_table.h"

namespace quorvyn::model {

void debug_write(DebugWriter& w, const CachePolicy& p) {
  using M = CachePolicy::Mode;
  switch (p.mode) {
    case M::Disabled:
      w.write("Disabled");
      return;
    case M::Bypass:
      w.write("Bypass");
      return;
    case M::ReadThrough:
    case M::Refresh:
      break;
  }
  DebugWriter::Struct s(w, p.mode == M::ReadThrough ? "ReadThrough" : "Refresh");
  s.field("ttl_ms", p.ttl_ms).field("scope", p.scope);
  s.finish();
}

std::string op_request_op_debug(const RequestOp& op, bool pretty) { return debug_string(op, pretty); }

}  // namespace quorvyn::model
