#include "model/document_filter.h"

namespace quorvyn::model {

base::Result<DocumentFilter> DocumentFilterReader::read(base::JsonText& t) const {
  auto c = t.peek();
  if (!c) return base::fail(t.peek_error("EOF while parsing a value"));
  DocumentFilter out;
  if (*c == '"') {
    auto name = t.parse_string();
    if (!name) return base::fail(std::move(name.error()));
    out.variant = std::move(*name);
    return out;
  }
  if (*c != '{') return base::fail(t.peek_error("expected value"));
  if (auto s = t.enter(); !s) return base::fail(std::move(s.error()));
  t.bump();
  c = t.peek();
  if (!c) return base::fail(t.peek_error("EOF while parsing an object"));
  if (*c == '}') return base::fail(t.peek_error("expected value"));
  if (*c != '"') return base::fail(t.peek_error("key must be a string"));
  auto name = t.parse_string();
  if (!name) return base::fail(std::move(name.error()));
  if (auto s = t.parse_colon(); !s) return base::fail(std::move(s.error()));
  auto payload = t.parse_value();
  if (!payload) return base::fail(std::move(payload.error()));
  c = t.peek();
  if (!c) return base::fail(t.peek_error("EOF while parsing an object"));
  if (*c != '}') return base::fail(t.peek_error("expected value"));
  t.bump();
  t.leave();
  out.variant = std::move(*name);
  out.payload = std::move(*payload);
  return out;
}

base::Result<DocumentFilter> DocumentFilterReader::read(base::JsonNode n) const {
  DocumentFilter out;
  if (n->is_string()) {
    out.variant = n->get<std::string>();
    return out;
  }
  if (!n->is_object()) return base::fail(base::json_invalid_type(n.value(), "string or map"));
  if (n->size() != 1)
    return base::fail(base::json_error(base::json_invalid_value_message("map", "map with a single key")));
  if (auto s = n.child(n->cbegin().value()).check_nesting(); !s) return base::fail(std::move(s.error()));
  out.variant = n->cbegin().key();
  out.payload = n->cbegin().value();
  return out;
}

}  // namespace quorvyn::model
