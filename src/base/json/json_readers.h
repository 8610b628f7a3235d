// Readers of single JSON values, composable into record and enumeration
// readers (record_spec.h, enum_spec.h).
//
// A reader is a small copyable object with
//   using value_type = V;
//   Result<V> read(JsonText& t) const;   // text: positioned errors; leaves t after the value
//   Result<V> read(JsonNode n) const;    // parsed value: bare errors, same nesting limit
// Both sources give the same results and the same message texts (a few value-form
// differences are noted where they occur).
//
// The default reader of a member type (JsonDefaultReader<M>) covers std::string,
// bool, every integer and floating type, std::optional, std::vector,
// std::map<std::string, V>, std::pair and nlohmann::json (free-form). Any other
// type T is read by the reader its own namespace declares:
//   const RecordSpec<T>& json_reader(JsonTag<T>);   // or an EnumSpec, or any reader
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/json_messages.h"
#include "base/json/json_text.h"

namespace quorvyn::base {

template <typename R>
concept JsonReader = std::copy_constructible<R> && requires(const R& r, JsonText& t, JsonNode n) {
  typename R::value_type;
  { r.read(t) } -> std::same_as<Result<typename R::value_type>>;
  { r.read(n) } -> std::same_as<Result<typename R::value_type>>;
};

template <JsonReader R>
using JsonValueOf = typename R::value_type;

// Tag of the per-type reader hook found by argument-dependent lookup.
template <typename T>
struct JsonTag {};

// --- Scalars ------------------------------------------------------------------

// A JSON string, escapes decoded ("a string").
struct JsonStringReader {
  using value_type = std::string;
  Result<std::string> read(JsonText& t) const;
  Result<std::string> read(JsonNode n) const;
};

// true or false ("a boolean").
struct JsonBoolReader {
  using value_type = bool;
  Result<bool> read(JsonText& t) const;
  Result<bool> read(JsonNode n) const;
};

// The JSON literal null (expectation "unit").
struct JsonUnitReader {
  using value_type = std::monostate;
  Result<std::monostate> read(JsonText& t) const;
  Result<std::monostate> read(JsonNode n) const;
};

// Integer readers share these range checks. A number with a fraction or an
// exponent fails with "invalid type: floating point `{}`, expected {name}"; one
// outside [min, max] with "invalid value: integer `{}`, expected {name}".
Result<std::uint64_t> json_read_unsigned(JsonText& t, std::uint64_t max, std::string_view name);
Result<std::uint64_t> json_read_unsigned(JsonNode n, std::uint64_t max, std::string_view name);
Result<std::int64_t> json_read_signed(JsonText& t, std::int64_t min, std::int64_t max, std::string_view name);
Result<std::int64_t> json_read_signed(JsonNode n, std::int64_t min, std::int64_t max, std::string_view name);
// Every JSON number is accepted as a double.
Result<double> json_read_double(JsonText& t, std::string_view name);
Result<double> json_read_double(JsonNode n, std::string_view name);

template <typename I>
constexpr std::string_view json_int_name() {
  constexpr bool s = std::is_signed_v<I>;
  switch (sizeof(I)) {
    case 1:
      return s ? "i8" : "u8";
    case 2:
      return s ? "i16" : "u16";
    case 4:
      return s ? "i32" : "u32";
    default:
      return s ? "i64" : "u64";
  }
}

template <std::integral I>
requires(!std::same_as<I, bool>) struct JsonIntReader {
  using value_type = I;
  std::string_view name = json_int_name<I>();

  template <typename Src>
  Result<I> read_any(Src&& src) const {
    if constexpr (std::is_signed_v<I>) {
      auto v = json_read_signed(src, std::numeric_limits<I>::min(), std::numeric_limits<I>::max(), name);
      if (!v) return base::fail(std::move(v.error()));
      return static_cast<I>(*v);
    } else {
      auto v = json_read_unsigned(src, std::numeric_limits<I>::max(), name);
      if (!v) return base::fail(std::move(v.error()));
      return static_cast<I>(*v);
    }
  }
  Result<I> read(JsonText& t) const { return read_any(t); }
  Result<I> read(JsonNode n) const { return read_any(n); }
};

template <std::floating_point F>
struct JsonFloatReader {
  using value_type = F;
  std::string_view name = sizeof(F) == 4 ? "f32" : "f64";

  Result<F> read(JsonText& t) const {
    auto v = json_read_double(t, name);
    if (!v) return base::fail(std::move(v.error()));
    return static_cast<F>(*v);
  }
  Result<F> read(JsonNode n) const {
    auto v = json_read_double(n, name);
    if (!v) return base::fail(std::move(v.error()));
    return static_cast<F>(*v);
  }
};

// A free-form JSON value of any kind: objects keep keys in byte order and a key
// repeated in one object keeps its last value.
struct JsonAnyReader {
  using value_type = nlohmann::json;
  Result<nlohmann::json> read(JsonText& t) const;
  Result<nlohmann::json> read(JsonNode n) const;
};

// --- Compositions ---------------------------------------------------------------

// null reads as absent; anything else goes to the inner reader.
template <JsonReader R>
struct JsonOptionalReader {
  using value_type = std::optional<JsonValueOf<R>>;
  R inner{};

  Result<value_type> read(JsonText& t) const {
    if (t.peek() == 'n') {
      if (auto s = t.parse_null(); !s) return base::fail(std::move(s.error()));
      return value_type{};
    }
    auto v = inner.read(t);
    if (!v) return base::fail(std::move(v.error()));
    return value_type{std::move(*v)};
  }
  Result<value_type> read(JsonNode n) const {
    if (n->is_null()) return value_type{};
    auto v = inner.read(n);
    if (!v) return base::fail(std::move(v.error()));
    return value_type{std::move(*v)};
  }
};

// A JSON array of elements, each read with the inner reader ("a sequence").
template <JsonReader R>
struct JsonVectorReader {
  using value_type = std::vector<JsonValueOf<R>>;
  R inner{};

  Result<value_type> read(JsonText& t) const {
    auto c = t.peek();
    if (!c) return base::fail(t.peek_error("EOF while parsing a value"));
    if (*c != '[') return base::fail(t.invalid_type("a sequence"));
    if (auto s = t.enter(); !s) return base::fail(std::move(s.error()));
    t.bump();
    value_type out;
    bool first = true;
    for (;;) {
      auto more = t.next_element(first);
      if (!more) return base::fail(std::move(more.error()));
      if (!*more) break;
      auto v = inner.read(t);
      if (!v) return base::fail(std::move(v.error()));
      out.push_back(std::move(*v));
    }
    if (auto s = t.end_array(); !s) return base::fail(std::move(s.error()));
    t.leave();
    return out;
  }
  Result<value_type> read(JsonNode n) const {
    if (!n->is_array()) return base::fail(json_invalid_type(n.value(), "a sequence"));
    if (auto s = n.enter(); !s) return base::fail(std::move(s.error()));
    value_type out;
    out.reserve(n->size());
    for (const auto& e : n.value()) {
      auto v = inner.read(n.child(e));
      if (!v) return base::fail(std::move(v.error()));
      out.push_back(std::move(*v));
    }
    return out;
  }
};

// A JSON object read as a map from key to value ("a map"); keys in byte order, a
// key given twice keeps its later value.
template <JsonReader R, typename Map = std::map<std::string, JsonValueOf<R>>>
struct JsonMapReader {
  using value_type = Map;
  R inner{};

  Result<value_type> read(JsonText& t) const {
    auto c = t.peek();
    if (!c) return base::fail(t.peek_error("EOF while parsing a value"));
    if (*c != '{') return base::fail(t.invalid_type("a map"));
    if (auto s = t.enter(); !s) return base::fail(std::move(s.error()));
    t.bump();
    value_type out;
    bool first = true;
    for (;;) {
      auto key = t.next_key(first);
      if (!key) return base::fail(std::move(key.error()));
      if (!*key) break;
      if (auto s = t.parse_colon(); !s) return base::fail(std::move(s.error()));
      auto v = inner.read(t);
      if (!v) return base::fail(std::move(v.error()));
      out.insert_or_assign(std::move(**key), std::move(*v));
    }
    if (auto s = t.end_object(); !s) return base::fail(std::move(s.error()));
    t.leave();
    return out;
  }
  Result<value_type> read(JsonNode n) const {
    if (!n->is_object()) return base::fail(json_invalid_type(n.value(), "a map"));
    if (auto s = n.enter(); !s) return base::fail(std::move(s.error()));
    value_type out;
    for (const auto& [k, e] : n->items()) {
      auto v = inner.read(n.child(e));
      if (!v) return base::fail(std::move(v.error()));
      out.insert_or_assign(k, std::move(*v));
    }
    return out;
  }
};

// An object key holding an integer in quotes ("12"), for maps keyed by number.
// From text a key that does not start with a digit or '-' fails with "invalid
// value: expected key to be a number in quotes", one not closed right after the
// number with "expected `\"`"; from a parsed value a key that is no integer is
// "invalid type: string \"{}\", expected {name}".
Result<std::uint64_t> json_read_unsigned_key(JsonText& t, std::uint64_t max, std::string_view name);
Result<std::int64_t> json_read_signed_key(JsonText& t, std::int64_t min, std::int64_t max, std::string_view name);
Result<std::uint64_t> json_parse_unsigned_key(const std::string& key, std::uint64_t max, std::string_view name);
Result<std::int64_t> json_parse_signed_key(const std::string& key, std::int64_t min, std::int64_t max,
                                           std::string_view name);

// A JSON object read as a map from integer key to value ("a map"); a key given
// twice keeps its later value.
template <std::integral K, JsonReader R, typename Map = std::map<K, JsonValueOf<R>>>
requires(!std::same_as<K, bool>) struct JsonIntKeyMapReader {
  using value_type = Map;
  R inner{};
  std::string_view key_name = json_int_name<K>();

  Result<K> key_from_text(JsonText& t) const {
    if constexpr (std::is_signed_v<K>) {
      auto k = json_read_signed_key(t, std::numeric_limits<K>::min(), std::numeric_limits<K>::max(), key_name);
      if (!k) return base::fail(std::move(k.error()));
      return static_cast<K>(*k);
    } else {
      auto k = json_read_unsigned_key(t, std::numeric_limits<K>::max(), key_name);
      if (!k) return base::fail(std::move(k.error()));
      return static_cast<K>(*k);
    }
  }
  Result<K> key_from_string(const std::string& key) const {
    if constexpr (std::is_signed_v<K>) {
      auto k = json_parse_signed_key(key, std::numeric_limits<K>::min(), std::numeric_limits<K>::max(), key_name);
      if (!k) return base::fail(std::move(k.error()));
      return static_cast<K>(*k);
    } else {
      auto k = json_parse_unsigned_key(key, std::numeric_limits<K>::max(), key_name);
      if (!k) return base::fail(std::move(k.error()));
      return static_cast<K>(*k);
    }
  }

  Result<value_type> read(JsonText& t) const {
    auto c = t.peek();
    if (!c) return base::fail(t.peek_error("EOF while parsing a value"));
    if (*c != '{') return base::fail(t.invalid_type("a map"));
    if (auto s = t.enter(); !s) return base::fail(std::move(s.error()));
    t.bump();
    value_type out;
    bool first = true;
    for (;;) {
      c = t.peek();
      if (!c) return base::fail(t.peek_error("EOF while parsing an object"));
      if (*c == '}') break;
      if (!first) {
        if (*c != ',') return base::fail(t.peek_error("expected `,` or `}`"));
        t.bump();
        c = t.peek();
        if (!c) return base::fail(t.peek_error("EOF while parsing a value"));
        if (*c == '}') return base::fail(t.peek_error("trailing comma"));
      }
      first = false;
      if (*c != '"') return base::fail(t.peek_error("key must be a string"));
      auto key = key_from_text(t);
      if (!key) return base::fail(std::move(key.error()));
      if (auto s = t.parse_colon(); !s) return base::fail(std::move(s.error()));
      auto v = inner.read(t);
      if (!v) return base::fail(std::move(v.error()));
      out.insert_or_assign(*key, std::move(*v));
    }
    if (auto s = t.end_object(); !s) return base::fail(std::move(s.error()));
    t.leave();
    return out;
  }
  Result<value_type> read(JsonNode n) const {
    if (!n->is_object()) return base::fail(json_invalid_type(n.value(), "a map"));
    if (auto s = n.enter(); !s) return base::fail(std::move(s.error()));
    value_type out;
    for (auto it = n->cbegin(); it != n->cend(); ++it) {
      auto key = key_from_string(it.key());
      if (!key) return base::fail(std::move(key.error()));
      auto v = inner.read(n.child(it.value()));
      if (!v) return base::fail(std::move(v.error()));
      out.insert_or_assign(*key, std::move(*v));
    }
    return out;
  }
};

// Exactly two elements in an array ("an array of length 2").
template <JsonReader A, JsonReader B>
struct JsonPairReader {
  using value_type = std::pair<JsonValueOf<A>, JsonValueOf<B>>;
  A first_reader{};
  B second_reader{};

  Result<value_type> read(JsonText& t) const {
    static constexpr std::string_view kExpect = "an array of length 2";
    auto c = t.peek();
    if (!c) return base::fail(t.peek_error("EOF while parsing a value"));
    if (*c != '[') return base::fail(t.invalid_type(kExpect));
    if (auto s = t.enter(); !s) return base::fail(std::move(s.error()));
    t.bump();
    bool first = true;
    auto short_array = [&](std::size_t n) -> EngineError {
      if (auto s = t.end_array(); !s) return std::move(s.error());
      return t.error(json_invalid_length_message(n, kExpect));
    };
    auto more = t.next_element(first);
    if (!more) return base::fail(std::move(more.error()));
    if (!*more) return base::fail(short_array(0));
    auto a = first_reader.read(t);
    if (!a) return base::fail(std::move(a.error()));
    more = t.next_element(first);
    if (!more) return base::fail(std::move(more.error()));
    if (!*more) return base::fail(short_array(1));
    auto b = second_reader.read(t);
    if (!b) return base::fail(std::move(b.error()));
    if (auto s = t.end_array(); !s) return base::fail(std::move(s.error()));
    t.leave();
    return value_type{std::move(*a), std::move(*b)};
  }
  Result<value_type> read(JsonNode n) const {
    static constexpr std::string_view kExpect = "an array of length 2";
    if (!n->is_array()) return base::fail(json_invalid_type(n.value(), kExpect));
    if (auto s = n.enter(); !s) return base::fail(std::move(s.error()));
    const auto& arr = n.value();
    if (arr.size() < 2) return base::fail(json_error(json_invalid_length_message(arr.size(), kExpect)));
    auto a = first_reader.read(n.child(arr[0]));
    if (!a) return base::fail(std::move(a.error()));
    auto b = second_reader.read(n.child(arr[1]));
    if (!b) return base::fail(std::move(b.error()));
    if (arr.size() > 2) {
      return base::fail(json_error(json_invalid_length_message(arr.size(), "fewer elements in array")));
    }
    return value_type{std::move(*a), std::move(*b)};
  }
};

// A reader made of two functions, for the odd shape no composition covers.
template <typename V>
struct JsonFnReader {
  using value_type = V;
  std::function<Result<V>(JsonText&)> text;
  std::function<Result<V>(JsonNode)> node;

  Result<V> read(JsonText& t) const { return text(t); }
  Result<V> read(JsonNode n) const { return node(n); }
};

// Defers to a reader returned by a function, so that a record can hold itself
// (filters within filters) or a reader defined in another file.
template <JsonReader R>
struct JsonLazyReader {
  using value_type = JsonValueOf<R>;
  const R& (*get)() = nullptr;

  Result<value_type> read(JsonText& t) const { return get().read(t); }
  Result<value_type> read(JsonNode n) const { return get().read(n); }
};

// The reader a type declares for itself through json_reader(JsonTag<T>).
template <typename T>
struct JsonAdlReader {
  using value_type = T;
  Result<T> read(JsonText& t) const { return json_reader(JsonTag<T>{}).read(t); }
  Result<T> read(JsonNode n) const { return json_reader(JsonTag<T>{}).read(n); }
};

// --- Default reader of a member type ----------------------------------------------

template <typename M>
struct JsonDefaultReaderOf {
  using type = JsonAdlReader<M>;
};
template <>
struct JsonDefaultReaderOf<std::string> {
  using type = JsonStringReader;
};
template <>
struct JsonDefaultReaderOf<bool> {
  using type = JsonBoolReader;
};
template <>
struct JsonDefaultReaderOf<nlohmann::json> {
  using type = JsonAnyReader;
};
template <typename M>
requires(std::integral<M> && !std::same_as<M, bool>) struct JsonDefaultReaderOf<M> {
  using type = JsonIntReader<M>;
};
template <std::floating_point M>
struct JsonDefaultReaderOf<M> {
  using type = JsonFloatReader<M>;
};
template <typename M>
struct JsonDefaultReaderOf<std::optional<M>> {
  using type = JsonOptionalReader<typename JsonDefaultReaderOf<M>::type>;
};
template <typename M>
struct JsonDefaultReaderOf<std::vector<M>> {
  using type = JsonVectorReader<typename JsonDefaultReaderOf<M>::type>;
};
template <typename M, typename C, typename A>
struct JsonDefaultReaderOf<std::map<std::string, M, C, A>> {
  using type = JsonMapReader<typename JsonDefaultReaderOf<M>::type, std::map<std::string, M, C, A>>;
};
template <typename K, typename M, typename C, typename A>
requires(std::integral<K> && !std::same_as<K, bool>) struct JsonDefaultReaderOf<std::map<K, M, C, A>> {
  using type = JsonIntKeyMapReader<K, typename JsonDefaultReaderOf<M>::type, std::map<K, M, C, A>>;
};
template <typename A, typename B>
struct JsonDefaultReaderOf<std::pair<A, B>> {
  using type = JsonPairReader<typename JsonDefaultReaderOf<A>::type, typename JsonDefaultReaderOf<B>::type>;
};

template <typename M>
using JsonDefaultReader = typename JsonDefaultReaderOf<M>::type;

// --- Factories, for explicit readers in field declarations ------------------------

inline JsonStringReader json_string() { return {}; }
inline JsonBoolReader json_bool() { return {}; }
inline JsonAnyReader json_any() { return {}; }
template <typename I>
JsonIntReader<I> json_int() {
  return {};
}
// A size or count whose messages name "usize".
inline JsonIntReader<std::size_t> json_usize() { return {.name = "usize"}; }
template <typename F = double>
JsonFloatReader<F> json_float() {
  return {};
}
template <JsonReader R>
JsonOptionalReader<R> json_optional(R r) {
  return {std::move(r)};
}
template <JsonReader R>
JsonVectorReader<R> json_vector(R r) {
  return {std::move(r)};
}
template <JsonReader R>
JsonMapReader<R> json_map(R r) {
  return {std::move(r)};
}
template <JsonReader A, JsonReader B>
JsonPairReader<A, B> json_pair(A a, B b) {
  return {std::move(a), std::move(b)};
}
template <JsonReader R>
JsonLazyReader<R> json_lazy(const R& (*get)()) {
  return {get};
}
template <typename V, typename TextFn, typename NodeFn>
JsonFnReader<V> json_custom(TextFn text, NodeFn node) {
  return {std::move(text), std::move(node)};
}

}  // namespace quorvyn::base
