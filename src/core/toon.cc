#include "core/toon.h"

#include "protocol/output_render.h"

namespace quorvyn::core {

// The response renderer owns the one implementation; the core names it for
// the callers outside the protocol layer.
std::string pipeline_render_toon_table(std::string_view name, const std::vector<std::string>& columns,
                                       const std::vector<std::vector<std::string>>& rows) {
  return protocol::proto_render_toon_table(name, columns, rows);
}

std::string pipeline_toon_quote_field(std::string_view field) { return protocol::proto_toon_quote_field(field); }

}  // namespace quorvyn::core
