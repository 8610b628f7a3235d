// Reading the system's records and enumerations from JSON: one rule set, one set
// of message texts, two sources (JSON text with line and column in its errors,
// and an already parsed nlohmann::json value with bare errors).
//
// Declaring a record reader (once; it serves text and value, object and array):
//
//   struct LlmOptions {
//     std::optional<std::uint64_t> max_rows;
//     bool redact_sensitive = false;
//     bool include_schema = false;
//   };
//   // In LlmOptions' namespace, so that members of type LlmOptions (and vectors,
//   // optionals and maps of it) find their reader without naming it:
//   const RecordSpec<LlmOptions>& json_reader(JsonTag<LlmOptions>) {
//     static const auto spec = RecordSpec<LlmOptions>("LlmOptions")
//                                  .optional("max_rows", &LlmOptions::max_rows)
//                                  .required("redact_sensitive", &LlmOptions::redact_sensitive)
//                                  .required("include_schema", &LlmOptions::include_schema);
//     return spec;
//   }
//
// Reading:
//
//   Result<LlmOptions> a = read_json_text<LlmOptions>(frame_body);   // whole text, Bytes input
//   Result<LlmOptions> b = read_json_value<LlmOptions>(parsed);       // a parsed value
//   JsonText t(body);  ...  auto c = json_reader(JsonTag<LlmOptions>{}).read(t);  // inside a pull loop
//   Result<nlohmann::json> v = parse_json_strict(body);               // free-form outside input
//   std::string s = json_dump(v);                                    // never throws
//
// Field presence: required() (else "missing field"), optional() (absent keeps
// T{}'s value), defaulted() (absent takes a given value), nullable() (may be
// left out of an object, not out of the array form), custom() (any setter).
// Field readers are chosen from the member type (json_readers.h) or given
// explicitly: .required("count", &X::count, json_usize()), .optional("filter",
// &X::filter, json_lazy(&filter_reader)). Enumerations: enum_spec.h.
//
// Declarations are immutable once built; one static instance is read from any
// number of threads at once.
//
// Every error is EngineError::Serde carrying the exact message; from text the
// message ends with " at line {} column {}".
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json/enum_spec.h"
#include "base/json/json_messages.h"
#include "base/json/json_readers.h"
#include "base/json/json_text.h"
#include "base/json/record_spec.h"

namespace quorvyn::base {

// Reads one whole text with `reader`: white space may surround the value,
// anything else after it fails with "trailing characters".
template <JsonReader R>
Result<JsonValueOf<R>> read_json_text(std::string_view text, const R& reader, JsonInput input = JsonInput::Bytes) {
  JsonText t(text, input);
  auto v = reader.read(t);
  if (!v) return v;
  if (auto s = t.finish(); !s) return base::fail(std::move(s.error()));
  return v;
}

// The same with the reader T declares through json_reader(JsonTag<T>).
template <typename T>
Result<T> read_json_text(std::string_view text, JsonInput input = JsonInput::Bytes) {
  return read_json_text(text, JsonDefaultReader<T>{}, input);
}

// Reads a parsed value with `reader`, under the same nesting limit as text.
template <JsonReader R>
Result<JsonValueOf<R>> read_json_value(const nlohmann::json& value, const R& reader) {
  return reader.read(JsonNode(value));
}

template <typename T>
Result<T> read_json_value(const nlohmann::json& value) {
  return read_json_value(value, JsonDefaultReader<T>{});
}

// Takes the next value of `t` in whole, then reads it with the value form of
// `reader`; an error of that reading gains the position just after the value.
// For records recognised by a key inside them (a tag such as "mode") that must
// see the whole object before reading any field.
template <JsonReader R>
Result<JsonValueOf<R>> read_json_buffered(JsonText& t, const R& reader) {
  auto whole = t.parse_value();
  if (!whole) return base::fail(std::move(whole.error()));
  auto v = reader.read(JsonNode(*whole, t.depth()));
  if (!v) return base::fail(t.locate(v.error()));
  return v;
}

}  // namespace quorvyn::base
