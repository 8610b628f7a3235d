// A fixed-size JSON array read element by element, each with its own reader:
// the shape of stored pairs and triples (a Decimal's mantissa and scale, a
// partial-index term, a routine parameter, the operands of AND). A short array
// fails with "invalid length {read}, expected {length_expecting}", a surplus
// element with "trailing characters" (from text), any other value with
// "invalid type: {found}, expected {expecting}".
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "base/json/json.h"

namespace quorvyn::sql {

template <base::JsonReader... Rs>
struct JsonTupleReader {
  using value_type = std::tuple<base::JsonValueOf<Rs>...>;
  std::tuple<Rs...> readers;
  std::string_view expecting;         // of the invalid-type message
  std::string_view length_expecting;  // of the invalid-length message; empty: `expecting`

  std::string_view length_text() const { return length_expecting.empty() ? expecting : length_expecting; }

  base::Result<value_type> read(base::JsonText& t) const {
    auto c = t.peek();
    if (!c) return base::fail(t.peek_error("EOF while parsing a value"));
    if (*c != '[') return base::fail(t.invalid_type(expecting));
    if (auto s = t.enter(); !s) return base::fail(std::move(s.error()));
    t.bump();
    value_type out;
    std::optional<base::EngineError> err;
    std::size_t read_count = 0;
    bool ended = false;
    bool first = true;
    auto step = [&](const auto& reader, auto& slot) {
      if (err || ended) return;
      auto more = t.next_element(first);
      if (!more) {
        err = std::move(more.error());
        return;
      }
      if (!*more) {
        ended = true;
        return;
      }
      auto v = reader.read(t);
      if (!v) {
        err = std::move(v.error());
        return;
      }
      slot = std::move(*v);
      ++read_count;
    };
    [&]<std::size_t... I>(std::index_sequence<I...>) { (step(std::get<I>(readers), std::get<I>(out)), ...); }
    (std::index_sequence_for<Rs...>{});
    if (err) return base::fail(std::move(*err));
    if (auto s = t.end_array(); !s) return base::fail(std::move(s.error()));
    t.leave();
    if (ended) return base::fail(t.error(base::json_invalid_length_message(read_count, length_text())));
    return out;
  }

  base::Result<value_type> read(base::JsonNode n) const {
    if (!n->is_array()) return base::fail(base::json_invalid_type(n.value(), expecting));
    if (auto s = n.enter(); !s) return base::fail(std::move(s.error()));
    const auto& arr = n.value();
    if (arr.size() < sizeof...(Rs)) {
      return base::fail(base::json_error(base::json_invalid_length_message(arr.size(), length_text())));
    }
    if (arr.size() > sizeof...(Rs)) return base::fail(base::json_error("trailing characters"));
    value_type out;
    std::optional<base::EngineError> err;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (
          [&] {
            if (err) return;
            auto v = std::get<I>(readers).read(n.child(arr[I]));
            if (!v) {
              err = std::move(v.error());
              return;
            }
            std::get<I>(out) = std::move(*v);
          }(),
          ...);
    }
    (std::index_sequence_for<Rs...>{});
    if (err) return base::fail(std::move(*err));
    return out;
  }
};

template <base::JsonReader... Rs>
JsonTupleReader<Rs...> json_tuple(std::string_view expecting, std::string_view length_expecting, Rs... rs) {
  return JsonTupleReader<Rs...>{std::tuple<Rs...>(std::move(rs)...), expecting, length_expecting};
}

}  // namespace quorvyn::sql
