#include "model/document_filter.h"

namespace quorvyn::model {

Result<DocumentFilter> DocumentFilterReader::read(JsonText& t) const {
  auto c = t.peek();
  if (!c) return core::fail(t.peek_error("EOF while parsing a value"));
  DocumentFilter out;
  if (*c == '"') {
    auto name = t.parse_string();
    if (!name) return core::fail(std::move(name.error()));
    out.variant = std::move(*name);
    return out;
  }
  if (*c != '{') return core::fail(t.peek_error("expected value"));
  if (auto s = t.enter(); !s) return core::fail(std::move(s.error()));
  t.bump();
  c = t.peek();
  if (!c) return core::fail(t.peek_error("EOF while parsing an object"));
  if (*c == '}') return core::fail(t.peek_error("expected value"));
  if (*c != '"') return core::fail(t.peek_error("key must be a string"));
  auto name = t.parse_string();
  if (!name) return core::fail(std::move(name.error()));
  if (auto s = t.parse_colon(); !s) return core::fail(std::move(s.error()));
  auto payload = t.parse_value();
  if (!payload) return core::fail(std::move(payload.error()));
  c = t.peek();
  if (!c) return core::fail(t.peek_error("EOF while parsing an object"));
  if (*c != '}') return core::fail(t.peek_error("expected value"));
  t.bump();
  t.leave();
  out.variant = std::move(*name);
  out.payload = std::move(*payload);
  return out;
}

Result<DocumentFilter> DocumentFilterReader::read(JsonNode n) const {
  DocumentFilter out;
  if (n->is_string()) {
    out.variant = n->get<std::string>();
    return out;
  }
  if (!n->is_object()) return core::fail(json_invalid_type(n.value(), "string or map"));
  if (n->size() != 1) return core::fail(json_error(json_invalid_value_message("map", "map with a single key")));
  if (auto s = n.child(n->cbegin().value()).check_nesting(); !s) return core::fail(std::move(s.error()));
  out.variant = n->cbegin().key();
  out.payload = n->cbegin().value();
  return out;
}

}  // namespace quorvyn::model
