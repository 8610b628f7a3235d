#include "model/request_op.h"

#include <fmt/format.h>

#include "base/json/json_messages.h"

namespace quorvyn::model {

namespace request_op_detail {

// The found text of a JSON null in the messages of the operation readers is
// "null"; the shared record readers say "unit value".
base::EngineError null_found_as_null(base::EngineError e) {
  static constexpr std::string_view kFrom = "invalid type: unit value, ";
  if (e.kind() != base::EngineError::Kind::Serde || !e.message().starts_with(kFrom)) return e;
  return base::EngineError::serde("invalid type: null, " + e.message().substr(kFrom.size()));
}

base::Result<RequestOp> finish(base::Result<RequestOp> r) {
  if (!r) return base::fail(null_found_as_null(std::move(r.error())));
  return r;
}

template <std::size_t I, typename Spec>
base::Result<RequestOp> wrap(base::Result<typename Spec::value_type> r) {
  if (!r) return base::fail(std::move(r.error()));
  return RequestOp(std::in_place_index<I>, std::move(*r));
}

// Reads the payload of one family with `read`, which takes the family's
// EnumSpec and reads either from JSON text or from a parsed value.
template <typename Read>
base::Result<RequestOp> read_family(OpFamily family, Read&& read) {
  using F = OpFamily;
  switch (family) {
    case F::Sql:
      return wrap<0, base::EnumSpec<SqlOp>>(read(op_sql_op_spec()));
    case F::Document:
      return wrap<1, base::EnumSpec<DocumentOp>>(read(op_document_op_spec()));
    case F::Llm:
      return wrap<5, base::EnumSpec<LlmOp>>(read(op_llm_op_spec()));
    case F::Admin:
      return wrap<6, base::EnumSpec<AdminOp>>(read(op_admin_op_spec()));
    case F::TwoPc:
      return wrap<7, base::EnumSpec<TwoPcOp>>(read(op_twopc_op_spec()));
    case F::Cache:
    case F::Vector:
    case F::Graph:
      break;
  }
  return base::fail(op_family_unavailable(kRequestOpFamilyNames[static_cast<std::size_t>(family)]));
}

base::Result<RequestOp> family_text(OpFamily family, base::JsonText& t) {
  return read_family(family, [&t](const auto& spec) { return spec.read_payload(t); });
}

base::Result<RequestOp> family_value(OpFamily family, base::JsonNode payload) {
  return read_family(family, [&payload](const auto& spec) { return spec.read(payload); });
}

base::EngineError bare_family_error() {
  return base::json_error(base::json_invalid_type_message("unit variant", "newtype variant"));
}

}  // namespace request_op_detail

namespace rod = request_op_detail;

base::EngineError op_family_unavailable(std::string_view family) {
  return base::EngineError::invalid_request(
      fmt::format("the `{}` operation family is not available in this build", family));
}

base::Result<OpFamily> op_family_variant_id(std::string_view name) {
  for (std::size_t i = 0; i < kRequestOpFamilyNames.size(); ++i) {
    const auto& n = kRequestOpFamilyNames[i];
    if (n.size() == name.size() && n == name) return static_cast<OpFamily>(i);
  }
  static const std::string kList = base::json_one_of(std::span(kRequestOpFamilyNames));
  return base::fail(base::json_error(base::json_unknown_variant_message(name, kList)));
}

base::Result<RequestOp> op_request_op_from_value(const nlohmann::json& value) {
  base::JsonNode n(value);
  if (n->is_string()) {
    auto family = op_family_variant_id(n->get_ref<const std::string&>());
    if (!family) return base::fail(std::move(family.error()));
    return base::fail(rod::bare_family_error());
  }
  if (!n->is_object()) return rod::finish(base::fail(base::json_invalid_type(value, "string or map")));
  if (n->size() != 1)
    return base::fail(base::json_error(base::json_invalid_value_message("map", "map with a single key")));
  if (auto s = n.enter(); !s) return base::fail(std::move(s.error()));
  auto member = n->cbegin();
  auto family = op_family_variant_id(member.key());
  if (!family) return base::fail(std::move(family.error()));
  return rod::finish(rod::family_value(*family, n.child(member.value())));
}

base::Result<RequestOp> op_request_op_visit_enum_a(base::JsonText& t) {
  auto c = t.peek();
  if (!c) return base::fail(t.peek_error("EOF while parsing an object"));
  if (*c == '}') return base::fail(t.peek_error("expected value"));
  if (*c != '"') return base::fail(t.peek_error("key must be a string"));
  auto name = t.parse_string();
  if (!name) return base::fail(std::move(name.error()));
  auto family = op_family_variant_id(*name);
  if (!family) return base::fail(t.locate(family.error()));
  if (auto s = t.parse_colon(); !s) return base::fail(std::move(s.error()));
  return rod::finish(rod::family_text(*family, t));
}

base::Result<RequestOp> op_request_op_field_read(base::JsonText& t) {
  auto c = t.peek();
  if (!c) return base::fail(t.peek_error("EOF while parsing a value"));
  if (*c == '"') {
    auto name = t.parse_string();
    if (!name) return base::fail(std::move(name.error()));
    auto family = op_family_variant_id(*name);
    if (!family) return base::fail(t.locate(family.error()));
    return base::fail(rod::bare_family_error());
  }
  if (*c != '{') return base::fail(t.peek_error("expected value"));
  if (auto s = t.enter(); !s) return base::fail(std::move(s.error()));
  t.bump();
  auto op = op_request_op_visit_enum_a(t);
  if (!op) return op;
  c = t.peek();
  if (!c) return base::fail(t.peek_error("EOF while parsing an object"));
  if (*c != '}') return base::fail(t.peek_error("expected value"));
  t.bump();
  t.leave();
  return op;
}

base::Result<RequestOp> op_request_op_from_text(std::string_view text, base::JsonInput input) {
  base::JsonText t(text, input);
  auto op = op_request_op_field_read(t);
  if (!op) return op;
  if (auto s = t.finish(); !s) return base::fail(std::move(s.error()));
  return op;
}

}  // namespace quorvyn::model
