// Two shapes the record and enumeration declarations of record_spec.h and
// enum_spec.h do not cover, built from them:
//
// RecordForms<T>: a record whose array form is stricter than its object form.
// An optional field (null or absent gives none) still takes its place in the
// array: the array must hold it, else "invalid length {}, expected struct R with
// N elements". Declared as two RecordSpecs over the same fields: the object
// form's and the array form's (where such fields are required).
//
//   RecordForms<LlmOptions>(object_spec, array_spec)
//
// VariantSpec<E>: an externally tagged enumeration like EnumSpec whose struct
// variants take any record reader (a RecordSpec or a RecordForms), that can be
// read from a variant name and an optional payload already split by the caller,
// and whose text form can leave the shape errors of a bare name unpositioned
// (read_payload), the way an operation family's payload reports them:
//
//   VariantSpec<AdminOp>("AdminOp")
//       .unit("Ping", AdminOp{AdminPing{}})
//       .record("ClusterJoin", cluster_join_forms)
//
// Messages are those of enum_spec.h.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/json/json_messages.h"
#include "model/json/json_readers.h"
#include "model/json/json_text.h"
#include "model/json/record_spec.h"

namespace quorvyn::model {

template <typename R>
concept JsonRecordReader = JsonReader<R> && requires(const R& r, JsonText& t, JsonNode n, std::string_view e) {
  { r.read_as(t, e) } -> std::same_as<Result<typename R::value_type>>;
  { r.read_object_node(n) } -> std::same_as<Result<typename R::value_type>>;
};

template <typename T>
class RecordForms {
 public:
  using value_type = T;

  RecordForms(RecordSpec<T> object_form, RecordSpec<T> array_form)
      : object_(std::move(object_form)),
        array_(std::move(array_form)),
        expecting_(json_struct_expectation(object_.name())) {}

  const RecordSpec<T>& object_form() const noexcept { return object_; }

  Result<T> read(JsonText& t) const { return read_as(t, expecting_); }
  Result<T> read(JsonNode n) const { return read_as(n, expecting_); }

  Result<T> read_as(JsonText& t, std::string_view expecting) const {
    if (t.peek() == '[') return array_.read_as(t, expecting);
    return object_.read_as(t, expecting);
  }
  Result<T> read_as(JsonNode n, std::string_view expecting) const {
    if (n->is_array()) return array_.read_as(n, expecting);
    return object_.read_as(n, expecting);
  }
  Result<T> read_object_node(JsonNode n) const { return object_.read_object_node(n); }

 private:
  RecordSpec<T> object_;
  RecordSpec<T> array_;
  std::string expecting_;
};

template <typename E>
class VariantSpec {
 public:
  using value_type = E;

  enum class Kind : std::uint8_t { Unit, Newtype, Struct };

  explicit VariantSpec(std::string name) : name_(std::move(name)) {}

  VariantSpec&& unit(std::string_view name, E value) && {
    Variant v;
    v.name = std::string(name);
    v.kind = Kind::Unit;
    v.unit = [value]() { return value; };
    return push(std::move(v));
  }

  // A variant carrying one value read by `reader`, made into E by `make`.
  template <JsonReader R, typename Make>
  VariantSpec&& newtype(std::string_view name, R reader, Make make) && {
    Variant v;
    v.name = std::string(name);
    v.kind = Kind::Newtype;
    v.text = [reader, make](JsonText& t) -> Result<E> {
      auto p = reader.read(t);
      if (!p) return core::fail(std::move(p.error()));
      return E(make(std::move(*p)));
    };
    v.node = [reader, make](JsonNode n) -> Result<E> {
      auto p = reader.read(n);
      if (!p) return core::fail(std::move(p.error()));
      return E(make(std::move(*p)));
    };
    return push(std::move(v));
  }

  // A variant with named fields: from text an object or an array (expectation
  // "struct variant E::V"), from a parsed value an object only.
  template <JsonRecordReader R, typename Make>
  VariantSpec&& record(std::string_view name, R reader, Make make) && {
    Variant v;
    v.name = std::string(name);
    v.kind = Kind::Struct;
    std::string expecting = "struct variant " + name_ + "::" + std::string(name);
    v.text = [reader, make, expecting](JsonText& t) -> Result<E> {
      auto p = reader.read_as(t, expecting);
      if (!p) return core::fail(std::move(p.error()));
      return E(make(std::move(*p)));
    };
    v.node = [reader, make](JsonNode n) -> Result<E> {
      if (!n->is_object()) return core::fail(json_invalid_type(n.value(), "struct variant"));
      auto p = reader.read_object_node(n);
      if (!p) return core::fail(std::move(p.error()));
      return E(make(std::move(*p)));
    };
    return push(std::move(v));
  }
  template <JsonRecordReader R>
  VariantSpec&& record(std::string_view name, R reader) && {
    return std::move(*this).record(name, std::move(reader), [](JsonValueOf<R>&& p) { return E(std::move(p)); });
  }

  const std::string& name() const noexcept { return name_; }
  std::size_t variant_count() const noexcept { return variants_.size(); }
  std::string_view variant_name(std::size_t i) const noexcept { return variants_[i].name; }
  Kind variant_kind(std::size_t i) const noexcept { return variants_[i].kind; }
  std::optional<std::size_t> find(std::string_view name) const noexcept {
    for (std::size_t i = 0; i < variants_.size(); ++i) {
      if (variants_[i].name.size() == name.size() && variants_[i].name == name) return i;
    }
    return std::nullopt;
  }
  std::string unknown_variant_message(std::string_view name) const {
    return json_unknown_variant_message(name, names_);
  }

  // An element or field of this type: every error carries a position.
  Result<E> read(JsonText& t) const { return read_text(t, true); }
  // An operation family's payload: the shape errors of a bare name ("invalid
  // type: unit variant, expected ...") carry no position; an enclosing reader
  // that wants one adds it.
  Result<E> read_payload(JsonText& t) const { return read_text(t, false); }

  Result<E> read(JsonNode n) const {
    if (n->is_string()) return read_variant(n->template get_ref<const std::string&>(), std::nullopt);
    if (!n->is_object()) return core::fail(json_invalid_type(n.value(), "string or map"));
    if (n->size() != 1) return core::fail(json_error(json_invalid_value_message("map", "map with a single key")));
    if (auto s = n.enter(); !s) return core::fail(std::move(s.error()));
    auto member = n->cbegin();
    return read_variant(member.key(), n.child(member.value()));
  }

  // The value form once the caller has split name and payload (absent when the
  // variant was given as a bare string).
  Result<E> read_variant(std::string_view name, std::optional<JsonNode> payload) const {
    auto idx = find(name);
    if (!idx) return core::fail(json_error(unknown_variant_message(name)));
    const Variant& var = variants_[*idx];
    if (!payload) return bare(*idx);
    if (var.kind == Kind::Unit) {
      if (!(*payload)->is_null()) return core::fail(json_invalid_type(payload->value(), "unit"));
      return var.unit();
    }
    return var.node(*payload);
  }

 private:
  struct Variant {
    std::string name;
    Kind kind = Kind::Unit;
    std::function<E()> unit;
    std::function<Result<E>(JsonText&)> text;
    std::function<Result<E>(JsonNode)> node;
  };

  VariantSpec&& push(Variant v) {
    variants_.push_back(std::move(v));
    std::vector<std::string_view> names;
    names.reserve(variants_.size());
    for (const auto& var : variants_) names.push_back(var.name);
    names_ = json_one_of(names);
    return std::move(*this);
  }

  Result<E> bare(std::size_t idx) const {
    const Variant& var = variants_[idx];
    switch (var.kind) {
      case Kind::Unit:
        return var.unit();
      case Kind::Newtype:
        return core::fail(json_error(json_invalid_type_message("unit variant", "newtype variant")));
      case Kind::Struct:
        break;
    }
    return core::fail(json_error(json_invalid_type_message("unit variant", "struct variant")));
  }

  Result<E> read_text(JsonText& t, bool locate_bare) const {
    auto c = t.peek();
    if (!c) return core::fail(t.peek_error("EOF while parsing a value"));
    if (*c == '"') {
      auto name = t.parse_string();
      if (!name) return core::fail(std::move(name.error()));
      auto idx = find(*name);
      if (!idx) return core::fail(t.error(unknown_variant_message(*name)));
      auto v = bare(*idx);
      if (!v && locate_bare) return core::fail(t.locate(v.error()));
      return v;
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
    auto idx = find(*name);
    if (!idx) return core::fail(t.error(unknown_variant_message(*name)));
    if (auto s = t.parse_colon(); !s) return core::fail(std::move(s.error()));
    const Variant& var = variants_[*idx];
    Result<E> out = var.kind == Kind::Unit ? read_unit_payload(t, var) : var.text(t);
    if (!out) return out;
    c = t.peek();
    if (!c) return core::fail(t.peek_error("EOF while parsing an object"));
    if (*c != '}') return core::fail(t.peek_error("expected value"));
    t.bump();
    t.leave();
    return out;
  }

  static Result<E> read_unit_payload(JsonText& t, const Variant& var) {
    auto c = t.peek();
    if (!c) return core::fail(t.peek_error("EOF while parsing a value"));
    if (*c != 'n') return core::fail(t.invalid_type("unit"));
    if (auto s = t.parse_null(); !s) return core::fail(std::move(s.error()));
    return var.unit();
  }

  std::string name_;
  std::string names_;
  std::vector<Variant> variants_;
};

}  // namespace quorvyn::model
