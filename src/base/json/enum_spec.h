// One declaration of an enumeration's JSON form (externally tagged) serves both
// sources. An EnumSpec is a reader, so it composes like any other.
//
//   enum class OutputFormat : std::uint8_t { Native, Json, Toon, Markdown };
//   const EnumSpec<OutputFormat>& json_reader(JsonTag<OutputFormat>) {
//     static const auto spec = EnumSpec<OutputFormat>("OutputFormat")
//                                  .unit("native", OutputFormat::Native)
//                                  .unit("json", OutputFormat::Json)
//                                  .unit("toon", OutputFormat::Toon)
//                                  .unit("markdown", OutputFormat::Markdown);
//     return spec;
//   }
//   // Variants carrying data, with E = std::variant<Ping, Upsert, Search>:
//   EnumSpec<VectorOp>("VectorOp")
//       .unit("Ping", VectorOp{Ping{}})
//       .record("Upsert", upsert_spec)            // {"Upsert": {...}} or {"Upsert": [...]}
//       .newtype("Search", search_options_reader)  // {"Search": <one value>}
//       .tuple("Pair", pair_reader, make_pair)    // {"Pair": [a, b]}
//
// Forms: a unit variant is its name as a string, or {"name": null}. A variant
// with data is {"name": payload}. Names match byte for byte, case-sensitively.
// Messages: unknown name "unknown variant `{}`, expected {}" (all names in
// declaration order); a bare name for a variant with data "invalid type: unit
// variant, expected newtype variant" (or tuple variant, struct variant); a
// unit variant's payload other than null "invalid type: {}, expected unit".
// From text, any other value, an empty object or a second member: "expected
// value". From a parsed value: an object without exactly one member "invalid
// value: map, expected map with a single key"; any other value "invalid type:
// {}, expected string or map"; a struct variant's payload must be an object
// ("invalid type: {}, expected struct variant").
// read_payload() is read() for an operation family's payload, whose bare-name
// shape errors carry no position; read_variant() takes a name and payload the
// caller has already split from a parsed value.
#pragma once

#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/json_messages.h"
#include "base/json/json_readers.h"
#include "base/json/json_text.h"
#include "base/json/record_spec.h"

namespace quorvyn::base {

// A reader of a record that can stand as a struct variant: a RecordSpec, or
// anything with the same two entry points.
template <typename R>
concept JsonStructVariantReader = JsonReader<R> &&
    requires(const R& r, JsonText& t, JsonNode n, std::string_view expecting) {
  { r.read_as(t, expecting) } -> std::same_as<Result<typename R::value_type>>;
  { r.read_object_node(n) } -> std::same_as<Result<typename R::value_type>>;
};

template <typename E>
class EnumSpec {
 public:
  using value_type = E;

  enum class Kind : std::uint8_t { Unit, Newtype, Tuple, Struct };

  explicit EnumSpec(std::string name) : name_(std::move(name)) {}

  // A variant that carries nothing.
  EnumSpec& unit(std::string_view name, E value) & {
    Variant v;
    v.name = std::string(name);
    v.kind = Kind::Unit;
    v.unit = [value]() { return value; };
    return push(std::move(v));
  }
  // A variant that carries one value, read with `reader` and turned into E by
  // `make` (by default E's constructor).
  template <JsonReader R, typename Make>
  EnumSpec& newtype(std::string_view name, R reader, Make make) & {
    Variant v;
    v.name = std::string(name);
    v.kind = Kind::Newtype;
    v.text = [reader, make](JsonText& t) -> Result<E> {
      auto p = reader.read(t);
      if (!p) return base::fail(std::move(p.error()));
      return E(make(std::move(*p)));
    };
    v.node = [reader, make](JsonNode n) -> Result<E> {
      auto p = reader.read(n);
      if (!p) return base::fail(std::move(p.error()));
      return E(make(std::move(*p)));
    };
    return push(std::move(v));
  }
  template <JsonReader R>
  EnumSpec& newtype(std::string_view name, R reader) & {
    return newtype(name, std::move(reader), [](JsonValueOf<R>&& p) { return E(std::move(p)); });
  }
  // A variant that carries a fixed-size array read by `reader` (a pair, a
  // triple): like newtype, except that its bare name is refused as a "tuple
  // variant".
  template <JsonReader R, typename Make>
  EnumSpec& tuple(std::string_view name, R reader, Make make) & {
    newtype(name, std::move(reader), std::move(make));
    variants_.back().kind = Kind::Tuple;
    return *this;
  }
  // A variant with named fields, declared as a record. Its expectation text is
  // "struct variant E::V".
  template <JsonStructVariantReader R, typename Make>
  EnumSpec& record(std::string_view name, R spec, Make make) & {
    Variant v;
    v.name = std::string(name);
    v.kind = Kind::Struct;
    std::string expecting = "struct variant " + name_ + "::" + std::string(name);
    v.text = [spec, make, expecting](JsonText& t) -> Result<E> {
      auto p = spec.read_as(t, expecting);
      if (!p) return base::fail(std::move(p.error()));
      return E(make(std::move(*p)));
    };
    v.node = [spec, make](JsonNode n) -> Result<E> {
      if (!n->is_object()) return base::fail(json_invalid_type(n.value(), "struct variant"));
      auto p = spec.read_object_node(n);
      if (!p) return base::fail(std::move(p.error()));
      return E(make(std::move(*p)));
    };
    return push(std::move(v));
  }
  template <JsonStructVariantReader R>
  EnumSpec& record(std::string_view name, R spec) & {
    return record(name, std::move(spec), [](JsonValueOf<R>&& p) { return E(std::move(p)); });
  }

  EnumSpec&& unit(std::string_view name, E value) && { return std::move(unit(name, std::move(value))); }
  template <JsonReader R, typename Make>
  EnumSpec&& newtype(std::string_view name, R reader, Make make) && {
    return std::move(newtype(name, std::move(reader), std::move(make)));
  }
  template <JsonReader R>
  EnumSpec&& newtype(std::string_view name, R reader) && {
    return std::move(newtype(name, std::move(reader)));
  }
  template <JsonReader R, typename Make>
  EnumSpec&& tuple(std::string_view name, R reader, Make make) && {
    return std::move(tuple(name, std::move(reader), std::move(make)));
  }
  template <JsonStructVariantReader R, typename Make>
  EnumSpec&& record(std::string_view name, R spec, Make make) && {
    return std::move(record(name, std::move(spec), std::move(make)));
  }
  template <JsonStructVariantReader R>
  EnumSpec&& record(std::string_view name, R spec) && {
    return std::move(record(name, std::move(spec)));
  }

  const std::string& name() const noexcept { return name_; }
  std::size_t variant_count() const noexcept { return variants_.size(); }
  std::string_view variant_name(std::size_t i) const noexcept { return variants_[i].name; }
  Kind variant_kind(std::size_t i) const noexcept { return variants_[i].kind; }
  // The position of a variant name (exact, case-sensitive).
  std::optional<std::size_t> find(std::string_view name) const noexcept {
    for (std::size_t i = 0; i < variants_.size(); ++i) {
      if (variants_[i].name.size() == name.size() && variants_[i].name == name) return i;
    }
    return std::nullopt;
  }
  // "unknown variant `{}`, expected {}" with every name in declaration order.
  std::string unknown_variant_message(std::string_view name) const {
    return json_unknown_variant_message(name, names_);
  }

  // Every error carries a position.
  Result<E> read(JsonText& t) const { return read_text(t, true); }
  // As an operation family's payload: the shape errors of a bare name ("invalid
  // type: unit variant, expected ...") carry no position; an enclosing reader
  // that wants one adds it (JsonText::locate).
  Result<E> read_payload(JsonText& t) const { return read_text(t, false); }

  Result<E> read(JsonNode n) const {
    if (n->is_string()) return read_variant(n->template get_ref<const std::string&>(), std::nullopt);
    if (!n->is_object()) return base::fail(json_invalid_type(n.value(), "string or map"));
    if (n->size() != 1) return base::fail(json_error(json_invalid_value_message("map", "map with a single key")));
    if (auto s = n.enter(); !s) return base::fail(std::move(s.error()));
    auto member = n->cbegin();
    return read_variant(member.key(), n.child(member.value()));
  }

  // The value form once the caller has split the name from its payload (none
  // when the variant was given as a bare string).
  Result<E> read_variant(std::string_view name, std::optional<JsonNode> payload) const {
    auto idx = find(name);
    if (!idx) return base::fail(json_error(unknown_variant_message(name)));
    const Variant& var = variants_[*idx];
    if (!payload) return bare(*idx);
    if (var.kind == Kind::Unit) {
      if (!(*payload)->is_null()) return base::fail(json_invalid_type(payload->value(), "unit"));
      return var.unit();
    }
    return var.node(*payload);
  }

 private:
  Result<E> read_text(JsonText& t, bool locate_bare) const {
    auto c = t.peek();
    if (!c) return base::fail(t.peek_error("EOF while parsing a value"));
    if (*c == '"') {
      auto name = t.parse_string();
      if (!name) return base::fail(std::move(name.error()));
      auto idx = find(*name);
      if (!idx) return base::fail(t.error(unknown_variant_message(*name)));
      auto v = bare(*idx);
      if (!v && locate_bare) return base::fail(t.locate(v.error()));
      return v;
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
    auto idx = find(*name);
    if (!idx) return base::fail(t.error(unknown_variant_message(*name)));
    if (auto s = t.parse_colon(); !s) return base::fail(std::move(s.error()));
    const Variant& var = variants_[*idx];
    Result<E> out = var.kind == Kind::Unit ? read_unit_payload(t, var) : var.text(t);
    if (!out) return out;
    c = t.peek();
    if (!c) return base::fail(t.peek_error("EOF while parsing an object"));
    if (*c != '}') return base::fail(t.peek_error("expected value"));
    t.bump();
    t.leave();
    return out;
  }

  struct Variant {
    std::string name;
    Kind kind = Kind::Unit;
    std::function<E()> unit;
    std::function<Result<E>(JsonText&)> text;
    std::function<Result<E>(JsonNode)> node;
  };

  EnumSpec& push(Variant v) {
    variants_.push_back(std::move(v));
    std::vector<std::string_view> names;
    names.reserve(variants_.size());
    for (const auto& var : variants_) names.push_back(var.name);
    names_ = json_one_of(names);
    return *this;
  }

  // The variant given as its bare name (bare error: the caller positions it).
  Result<E> bare(std::size_t idx) const {
    const Variant& var = variants_[idx];
    switch (var.kind) {
      case Kind::Unit:
        return var.unit();
      case Kind::Newtype:
        return base::fail(json_error(json_invalid_type_message("unit variant", "newtype variant")));
      case Kind::Tuple:
        return base::fail(json_error(json_invalid_type_message("unit variant", "tuple variant")));
      case Kind::Struct:
        break;
    }
    return base::fail(json_error(json_invalid_type_message("unit variant", "struct variant")));
  }

  static Result<E> read_unit_payload(JsonText& t, const Variant& var) {
    auto c = t.peek();
    if (!c) return base::fail(t.peek_error("EOF while parsing a value"));
    if (*c != 'n') return base::fail(t.invalid_type("unit"));
    if (auto s = t.parse_null(); !s) return base::fail(std::move(s.error()));
    return var.unit();
  }

  std::string name_;
  std::string names_;  // the allowed names, for the unknown-variant message
  std::vector<Variant> variants_;
};

}  // namespace quorvyn::base
