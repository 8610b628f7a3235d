// One declaration of a record's JSON form serves both sources (text and parsed
// value) and both forms (object and positional array). A RecordSpec is itself a
// reader, so records nest inside records, vectors, optionals, maps and
// enumerations.
//
//   struct Principal {
//     std::string username;
//     std::vector<std::string> roles;
//     std::map<std::string, std::vector<std::string>> database_grants;
//   };
//   const RecordSpec<Principal>& json_reader(JsonTag<Principal>) {
//     static const auto spec = RecordSpec<Principal>("Principal")
//                                  .required("username", &Principal::username)
//                                  .required("roles", &Principal::roles)
//                                  .optional("database_grants", &Principal::database_grants);
//     return spec;
//   }
//
// Rules (object form): members in any order; a key naming a field already given
// fails with "duplicate field `{}`" before its value is read; an unknown key is
// skipped (its value must still be well-formed) unless the record refuses
// unknown keys ("unknown field `{}`, expected {}"); when the object closes,
// absent fields take their defaults and the first required one in declaration
// order fails with "missing field `{}`".
// Array form: elements are the fields in declaration order; a short array
// leaves the rest at their defaults or fails with "invalid length {n},
// expected struct R with N elements", n being the position of the first field
// it had to hold; a surplus element fails with "trailing characters" from
// text, "invalid length {total}, expected fewer elements in array" from a
// parsed value. Anything else: "invalid type: {}, expected struct R".
//
// The record starts as T{}: a field declared optional() keeps the value of its
// default member initializer when absent; defaulted() sets an explicit value;
// nullable() may be left out of an object but not out of the array form.
// T must be default-constructible and movable.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/json_messages.h"
#include "base/json/json_readers.h"
#include "base/json/json_text.h"

namespace quorvyn::base {

enum class JsonUnknownKeys : std::uint8_t { Skip, Refuse };

template <typename T>
class RecordSpec {
 public:
  using value_type = T;

  explicit RecordSpec(std::string name, JsonUnknownKeys unknown = JsonUnknownKeys::Skip)
      : name_(std::move(name)), expecting_(json_struct_expectation(name_)), unknown_(unknown) {}

  // A field that must be given ("missing field `{}`" otherwise).
  template <typename M, typename R = JsonDefaultReader<M>>
  RecordSpec& required(std::string_view key, M T::*member, R reader = R{}) & {
    return add(key, true, member, std::move(reader), nullptr);
  }
  // A field that keeps the value T{} gives it when absent.
  template <typename M, typename R = JsonDefaultReader<M>>
  RecordSpec& optional(std::string_view key, M T::*member, R reader = R{}) & {
    return add(key, false, member, std::move(reader), nullptr);
  }
  // A field that takes `value` when absent.
  template <typename M, typename R = JsonDefaultReader<M>>
  RecordSpec& defaulted(std::string_view key, M T::*member, M value, R reader = R{}) & {
    return add(key, false, member, std::move(reader), [member, value](T& out) { out.*member = value; });
  }
  // A field (usually a std::optional, null giving none) that an object may
  // leave out but the array form must still hold in its place: an array ending
  // before it fails with "invalid length {}, expected struct R with N elements".
  template <typename M, typename R = JsonDefaultReader<M>>
  RecordSpec& nullable(std::string_view key, M T::*member, R reader = R{}) & {
    add(key, false, member, std::move(reader), nullptr);
    fields_.back().array_required = true;
    return *this;
  }
  // A field stored by a function: `set(T&, V&&)` receives the value read;
  // `fill(T&)` runs when the field is absent (pass nullptr: keep T{}); a
  // required field fails when absent.
  template <JsonReader R, typename Set>
  RecordSpec& custom(std::string_view key, bool is_required, R reader, Set set,
                     std::function<void(T&)> fill = nullptr) & {
    Field f;
    f.key = std::string(key);
    f.required = is_required;
    f.text = [reader, set](JsonText& t, T& out) -> Status {
      auto v = reader.read(t);
      if (!v) return base::fail(std::move(v.error()));
      set(out, std::move(*v));
      return {};
    };
    f.node = [reader, set](JsonNode n, T& out) -> Status {
      auto v = reader.read(n);
      if (!v) return base::fail(std::move(v.error()));
      set(out, std::move(*v));
      return {};
    };
    f.fill = std::move(fill);
    fields_.push_back(std::move(f));
    refresh_keys();
    return *this;
  }
  RecordSpec& refuse_unknown() & {
    unknown_ = JsonUnknownKeys::Refuse;
    return *this;
  }

  // Rvalue forms, so a declaration can be one expression.
  template <typename M, typename R = JsonDefaultReader<M>>
  RecordSpec&& required(std::string_view key, M T::*member, R reader = R{}) && {
    return std::move(required(key, member, std::move(reader)));
  }
  template <typename M, typename R = JsonDefaultReader<M>>
  RecordSpec&& optional(std::string_view key, M T::*member, R reader = R{}) && {
    return std::move(optional(key, member, std::move(reader)));
  }
  template <typename M, typename R = JsonDefaultReader<M>>
  RecordSpec&& defaulted(std::string_view key, M T::*member, M value, R reader = R{}) && {
    return std::move(defaulted(key, member, std::move(value), std::move(reader)));
  }
  template <typename M, typename R = JsonDefaultReader<M>>
  RecordSpec&& nullable(std::string_view key, M T::*member, R reader = R{}) && {
    return std::move(nullable(key, member, std::move(reader)));
  }
  template <JsonReader R, typename Set>
  RecordSpec&& custom(std::string_view key, bool is_required, R reader, Set set,
                      std::function<void(T&)> fill = nullptr) && {
    return std::move(custom(key, is_required, std::move(reader), std::move(set), std::move(fill)));
  }
  RecordSpec&& refuse_unknown() && { return std::move(refuse_unknown()); }

  const std::string& name() const noexcept { return name_; }
  std::size_t field_count() const noexcept { return fields_.size(); }
  std::string_view field_key(std::size_t i) const noexcept { return fields_[i].key; }
  std::optional<std::size_t> field_index(std::string_view key) const noexcept {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i].key.size() == key.size() && fields_[i].key == key) return i;
    }
    return std::nullopt;
  }

  Result<T> read(JsonText& t) const { return read_as(t, expecting_); }
  Result<T> read(JsonNode n) const { return read_as(n, expecting_); }

  // Reads the record under another expectation text: an enumeration's struct
  // variant is "struct variant E::V".
  Result<T> read_as(JsonText& t, std::string_view expecting) const {
    auto c = t.peek();
    if (!c) return base::fail(t.peek_error("EOF while parsing a value"));
    if (*c == '{') {
      if (auto s = t.enter(); !s) return base::fail(std::move(s.error()));
      t.bump();
      return read_object_text(t);
    }
    if (*c == '[') {
      if (auto s = t.enter(); !s) return base::fail(std::move(s.error()));
      t.bump();
      return read_array_text(t, expecting);
    }
    return base::fail(t.invalid_type(expecting));
  }
  Result<T> read_as(JsonNode n, std::string_view expecting) const {
    if (n->is_object()) return read_object_node(n);
    if (n->is_array()) return read_array_node(n, expecting);
    return base::fail(json_invalid_type(n.value(), expecting));
  }

  // The object form alone from a parsed value (an enumeration's struct variant
  // accepts only this form from a parsed value).
  Result<T> read_object_node(JsonNode n) const {
    if (auto s = n.enter(); !s) return base::fail(std::move(s.error()));
    T out{};
    std::vector<char> seen(fields_.size(), 0);
    for (const auto& [k, v] : n->items()) {
      auto idx = field_index(k);
      if (!idx) {
        if (unknown_ == JsonUnknownKeys::Refuse) return base::fail(json_error(json_unknown_field_message(k, keys_)));
        continue;
      }
      seen[*idx] = 1;
      if (auto s = fields_[*idx].node(n.child(v), out); !s) return base::fail(std::move(s.error()));
    }
    if (auto m = finish_fields(out, seen)) return base::fail(json_error(std::move(*m)));
    return out;
  }

 private:
  struct Field {
    std::string key;
    bool required = true;
    bool array_required = false;  // nullable(): may be left out of an object only
    std::function<Status(JsonText&, T&)> text;
    std::function<Status(JsonNode, T&)> node;
    std::function<void(T&)> fill;  // absent: keep T{}
  };

  template <typename M, typename R>
  RecordSpec& add(std::string_view key, bool is_required, M T::*member, R reader, std::function<void(T&)> fill) {
    static_assert(JsonReader<R>, "the field's reader must be a JSON reader");
    static_assert(std::assignable_from<M&, JsonValueOf<R>&&>, "the reader's value must assign to the member");
    return custom(
        key, is_required, std::move(reader), [member](T& out, JsonValueOf<R>&& v) { out.*member = std::move(v); },
        std::move(fill));
  }

  void refresh_keys() {
    std::vector<std::string_view> names;
    names.reserve(fields_.size());
    for (const auto& f : fields_) names.push_back(f.key);
    keys_ = json_one_of(names);
  }

  // Fills absent fields; returns the message of the first required one missing.
  std::optional<std::string> finish_fields(T& out, const std::vector<char>& seen) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (seen[i]) continue;
      if (fields_[i].required) return json_missing_field_message(fields_[i].key);
      if (fields_[i].fill) fields_[i].fill(out);
    }
    return std::nullopt;
  }

  Result<T> read_object_text(JsonText& t) const {
    T out{};
    std::vector<char> seen(fields_.size(), 0);
    bool first = true;
    for (;;) {
      auto key = t.next_key(first);
      if (!key) return base::fail(std::move(key.error()));
      if (!*key) break;
      auto idx = field_index(**key);
      if (!idx) {
        if (unknown_ == JsonUnknownKeys::Refuse) return base::fail(t.error(json_unknown_field_message(**key, keys_)));
        if (auto s = t.parse_colon(); !s) return base::fail(std::move(s.error()));
        if (auto s = t.skip_value(); !s) return base::fail(std::move(s.error()));
        continue;
      }
      if (seen[*idx]) return base::fail(t.error(json_duplicate_field_message(**key)));
      seen[*idx] = 1;
      if (auto s = t.parse_colon(); !s) return base::fail(std::move(s.error()));
      if (auto s = fields_[*idx].text(t, out); !s) return base::fail(std::move(s.error()));
    }
    if (auto s = t.end_object(); !s) return base::fail(std::move(s.error()));
    t.leave();
    if (auto m = finish_fields(out, seen)) return base::fail(t.error(*m));
    return out;
  }

  Result<T> read_array_text(JsonText& t, std::string_view expecting) const {
    T out{};
    bool first = true;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      auto more = t.next_element(first);
      if (!more) return base::fail(std::move(more.error()));
      if (!*more) {
        // The array ended early: the rest take their defaults or the read fails.
        if (auto s = t.end_array(); !s) return base::fail(std::move(s.error()));
        t.leave();
        for (std::size_t j = i; j < fields_.size(); ++j) {
          if (fields_[j].required || fields_[j].array_required) {
            // The count names the first field the array lacks that it had to hold.
            return base::fail(
                t.error(json_invalid_length_message(j, json_struct_len_expectation(expecting, fields_.size()))));
          }
          if (fields_[j].fill) fields_[j].fill(out);
        }
        return out;
      }
      if (auto s = fields_[i].text(t, out); !s) return base::fail(std::move(s.error()));
    }
    if (auto s = t.end_array(); !s) return base::fail(std::move(s.error()));
    t.leave();
    return out;
  }

  Result<T> read_array_node(JsonNode n, std::string_view expecting) const {
    if (auto s = n.enter(); !s) return base::fail(std::move(s.error()));
    const auto& arr = n.value();
    T out{};
    for (std::size_t i = 0; i < fields_.size(); ++i) {
      if (i < arr.size()) {
        if (auto s = fields_[i].node(n.child(arr[i]), out); !s) return base::fail(std::move(s.error()));
        continue;
      }
      if (fields_[i].required || fields_[i].array_required) {
        return base::fail(
            json_error(json_invalid_length_message(i, json_struct_len_expectation(expecting, fields_.size()))));
      }
      if (fields_[i].fill) fields_[i].fill(out);
    }
    if (arr.size() > fields_.size()) {
      return base::fail(json_error(json_invalid_length_message(arr.size(), "fewer elements in array")));
    }
    return out;
  }

  std::string name_;
  std::string expecting_;
  std::string keys_;  // the allowed keys, for the unknown-field message
  JsonUnknownKeys unknown_;
  std::vector<Field> fields_;
};

}  // namespace quorvyn::base
