// A record whose array form is stricter than its object form: an optional
// field (null or absent gives none) still takes its place in the array, which
// must hold it, else "invalid length {}, expected struct R with N elements".
// Declared as two RecordSpecs over the same fields, the object form's and the
// array form's (where such fields are required):
//
//   RecordForms<LlmOptions>(object_spec, array_spec)
//
// It reads like a RecordSpec and can stand as a struct variant of an EnumSpec.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "base/json/json_messages.h"
#include "base/json/json_text.h"
#include "base/json/record_spec.h"

namespace quorvyn::base {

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

}  // namespace quorvyn::base
