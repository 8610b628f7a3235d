#include "base/json/json_readers.h"

#include <charconv>

#include <fmt/format.h>

namespace quorvyn::base {

namespace json_readers_detail {

EngineError eof_value(const JsonText& t) { return t.peek_error("EOF while parsing a value"); }

bool starts_number(char c) { return c == '-' || (c >= '0' && c <= '9'); }

// The message of an integer that does not fit the field, or of a float given
// for an integer field.
std::string out_of_range_message(const JsonNumber& n, std::string_view name) {
  if (std::holds_alternative<double>(n)) return json_invalid_type_message(json_found_number(n), name);
  return json_invalid_value_message(json_found_number(n), name);
}

Result<JsonNumber> text_number(JsonText& t, std::string_view name) {
  auto c = t.peek();
  if (!c) return base::fail(eof_value(t));
  if (!starts_number(*c)) return base::fail(t.invalid_type(name));
  return t.parse_number();
}

// A parsed value's number in the shape the text reader gives it.
std::optional<JsonNumber> node_number(const nlohmann::json& v) {
  if (v.is_number_unsigned()) return JsonNumber{v.get<std::uint64_t>()};
  if (v.is_number_integer()) {
    auto i = v.get<std::int64_t>();
    if (i >= 0) return JsonNumber{static_cast<std::uint64_t>(i)};
    return JsonNumber{i};
  }
  if (v.is_number_float()) return JsonNumber{v.get<double>()};
  return std::nullopt;
}

bool fits_unsigned(const JsonNumber& n, std::uint64_t max, std::uint64_t& out) {
  const auto* u = std::get_if<std::uint64_t>(&n);
  if (!u || *u > max) return false;
  out = *u;
  return true;
}

bool fits_signed(const JsonNumber& n, std::int64_t min, std::int64_t max, std::int64_t& out) {
  if (const auto* u = std::get_if<std::uint64_t>(&n)) {
    if (*u > static_cast<std::uint64_t>(max)) return false;
    out = static_cast<std::int64_t>(*u);
    return true;
  }
  if (const auto* i = std::get_if<std::int64_t>(&n)) {
    if (*i < min || *i > max) return false;
    out = *i;
    return true;
  }
  return false;
}

double as_double(const JsonNumber& n) {
  return std::visit([](auto v) { return static_cast<double>(v); }, n);
}

}  // namespace json_readers_detail

namespace rd = json_readers_detail;

Result<std::string> JsonStringReader::read(JsonText& t) const {
  auto c = t.peek();
  if (!c) return base::fail(rd::eof_value(t));
  if (*c != '"') return base::fail(t.invalid_type("a string"));
  return t.parse_string();
}

Result<std::string> JsonStringReader::read(JsonNode n) const {
  if (!n->is_string()) return base::fail(json_invalid_type(n.value(), "a string"));
  return n->get<std::string>();
}

Result<bool> JsonBoolReader::read(JsonText& t) const {
  auto c = t.peek();
  if (!c) return base::fail(rd::eof_value(t));
  if (*c != 't' && *c != 'f') return base::fail(t.invalid_type("a boolean"));
  return t.parse_bool();
}

Result<bool> JsonBoolReader::read(JsonNode n) const {
  if (!n->is_boolean()) return base::fail(json_invalid_type(n.value(), "a boolean"));
  return n->get<bool>();
}

Result<std::monostate> JsonUnitReader::read(JsonText& t) const {
  auto c = t.peek();
  if (!c) return base::fail(rd::eof_value(t));
  if (*c != 'n') return base::fail(t.invalid_type("unit"));
  if (auto s = t.parse_null(); !s) return base::fail(std::move(s.error()));
  return std::monostate{};
}

Result<std::monostate> JsonUnitReader::read(JsonNode n) const {
  if (!n->is_null()) return base::fail(json_invalid_type(n.value(), "unit"));
  return std::monostate{};
}

Result<nlohmann::json> JsonAnyReader::read(JsonText& t) const { return t.parse_value(); }

Result<nlohmann::json> JsonAnyReader::read(JsonNode n) const {
  if (auto s = n.check_nesting(); !s) return base::fail(std::move(s.error()));
  return n.value();
}

Result<std::uint64_t> json_read_unsigned(JsonText& t, std::uint64_t max, std::string_view name) {
  auto n = rd::text_number(t, name);
  if (!n) return base::fail(std::move(n.error()));
  std::uint64_t out = 0;
  if (!rd::fits_unsigned(*n, max, out)) return base::fail(t.error(rd::out_of_range_message(*n, name)));
  return out;
}

Result<std::uint64_t> json_read_unsigned(JsonNode n, std::uint64_t max, std::string_view name) {
  auto num = rd::node_number(n.value());
  if (!num) return base::fail(json_invalid_type(n.value(), name));
  std::uint64_t out = 0;
  if (!rd::fits_unsigned(*num, max, out)) return base::fail(json_error(rd::out_of_range_message(*num, name)));
  return out;
}

Result<std::int64_t> json_read_signed(JsonText& t, std::int64_t min, std::int64_t max, std::string_view name) {
  auto n = rd::text_number(t, name);
  if (!n) return base::fail(std::move(n.error()));
  std::int64_t out = 0;
  if (!rd::fits_signed(*n, min, max, out)) return base::fail(t.error(rd::out_of_range_message(*n, name)));
  return out;
}

Result<std::int64_t> json_read_signed(JsonNode n, std::int64_t min, std::int64_t max, std::string_view name) {
  auto num = rd::node_number(n.value());
  if (!num) return base::fail(json_invalid_type(n.value(), name));
  std::int64_t out = 0;
  if (!rd::fits_signed(*num, min, max, out)) return base::fail(json_error(rd::out_of_range_message(*num, name)));
  return out;
}

Result<double> json_read_double(JsonText& t, std::string_view name) {
  auto n = rd::text_number(t, name);
  if (!n) return base::fail(std::move(n.error()));
  return rd::as_double(*n);
}

Result<double> json_read_double(JsonNode n, std::string_view name) {
  auto num = rd::node_number(n.value());
  if (!num) return base::fail(json_invalid_type(n.value(), name));
  return rd::as_double(*num);
}

namespace json_readers_detail {

// At the opening quote of a key: the number inside it, closed right after.
template <typename Read>
auto numeric_key(JsonText& t, Read read) -> decltype(read()) {
  t.bump();
  auto c = t.peek_raw();
  if (!c || !starts_number(*c)) return base::fail(t.error("invalid value: expected key to be a number in quotes"));
  auto v = read();
  if (!v) return v;
  if (t.peek_raw() != '"') return base::fail(t.peek_error("expected `\"`"));
  t.bump();
  return v;
}

template <typename I>
std::optional<I> whole_integer(const std::string& key) {
  I v{};
  auto [p, ec] = std::from_chars(key.data(), key.data() + key.size(), v);
  if (ec != std::errc() || p != key.data() + key.size()) return std::nullopt;
  return v;
}

}  // namespace json_readers_detail

Result<std::uint64_t> json_read_unsigned_key(JsonText& t, std::uint64_t max, std::string_view name) {
  return rd::numeric_key(t, [&] { return json_read_unsigned(t, max, name); });
}

Result<std::int64_t> json_read_signed_key(JsonText& t, std::int64_t min, std::int64_t max, std::string_view name) {
  return rd::numeric_key(t, [&] { return json_read_signed(t, min, max, name); });
}

Result<std::uint64_t> json_parse_unsigned_key(const std::string& key, std::uint64_t max, std::string_view name) {
  auto v = rd::whole_integer<std::uint64_t>(key);
  if (!v) return base::fail(json_error(json_invalid_type_message(json_found_string(key), name)));
  if (*v > max) return base::fail(json_error(json_invalid_value_message(fmt::format("integer `{}`", *v), name)));
  return *v;
}

Result<std::int64_t> json_parse_signed_key(const std::string& key, std::int64_t min, std::int64_t max,
                                           std::string_view name) {
  auto v = rd::whole_integer<std::int64_t>(key);
  if (!v) return base::fail(json_error(json_invalid_type_message(json_found_string(key), name)));
  if (*v < min || *v > max) {
    return base::fail(json_error(json_invalid_value_message(fmt::format("integer `{}`", *v), name)));
  }
  return *v;
}

}  // namespace quorvyn::base
