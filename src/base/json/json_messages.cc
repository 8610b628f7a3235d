#include "base/json/json_messages.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

namespace quorvyn::base {

namespace json_messages_detail {

template <typename S>
std::string one_of(std::span<const S> names) {
  std::string out;
  if (names.empty()) return out;
  if (names.size() == 1) return fmt::format("`{}`", names[0]);
  if (names.size() == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += '`';
    out += names[i];
    out += '`';
  }
  return out;
}

// Plain decimal text of the shortest round-trip digits, never an exponent
// ("100000", "0.0001"), the way clients of the system have always seen floats.
std::string plain_decimal(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  bool negative = false;
  if (!sci.empty() && sci[0] == '-') {
    negative = true;
    sci.remove_prefix(1);
  }
  std::size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exp = 0;
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp);
  // digits d0 d1 d2 ... means d0.d1d2... * 10^exp
  std::string out = negative ? "-" : "";
  int point = exp + 1;  // digits before the decimal point
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

}  // namespace json_messages_detail

std::string json_one_of(std::span<const std::string_view> names) { return json_messages_detail::one_of(names); }
std::string json_one_of(std::span<const std::string> names) { return json_messages_detail::one_of(names); }

std::string json_found_float(double v) {
  std::string text;
  if (std::isnan(v)) {
    text = "NaN";
  } else if (std::isinf(v)) {
    text = v < 0 ? "-inf" : "inf";
  } else {
    text = json_messages_detail::plain_decimal(v);
    if (text.find('.') == std::string::npos) text += ".0";
  }
  return fmt::format("floating point `{}`", text);
}

std::string json_debug_quote(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case 0:
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string json_found_string(std::string_view s) { return "string " + json_debug_quote(s); }

std::string json_found_number(const JsonNumber& n) {
  if (const auto* u = std::get_if<std::uint64_t>(&n)) return fmt::format("integer `{}`", *u);
  if (const auto* i = std::get_if<std::int64_t>(&n)) return fmt::format("integer `{}`", *i);
  return json_found_float(std::get<double>(n));
}

std::string json_found(const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      return "unit value";
    case nlohmann::json::value_t::boolean:
      return v.get<bool>() ? "boolean `true`" : "boolean `false`";
    case nlohmann::json::value_t::number_integer:
      return fmt::format("integer `{}`", v.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
      return json_found_float(v.get<double>());
    case nlohmann::json::value_t::string:
      return json_found_string(v.get_ref<const std::string&>());
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    case nlohmann::json::value_t::binary:
      return "byte array";
  }
  return "unit value";
}

std::string json_invalid_type_message(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string json_invalid_value_message(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string json_invalid_length_message(std::size_t n, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", n, expected);
}

std::string json_unknown_variant_message(std::string_view name, std::string_view list) {
  if (list.empty()) return fmt::format("unknown variant `{}`, there are no variants", name);
  return fmt::format("unknown variant `{}`, expected {}", name, list);
}

std::string json_unknown_field_message(std::string_view key, std::string_view list) {
  if (list.empty()) return fmt::format("unknown field `{}`, there are no fields", key);
  return fmt::format("unknown field `{}`, expected {}", key, list);
}

std::string json_missing_field_message(std::string_view key) { return fmt::format("missing field `{}`", key); }

std::string json_duplicate_field_message(std::string_view key) { return fmt::format("duplicate field `{}`", key); }

std::string json_struct_expectation(std::string_view name) { return fmt::format("struct {}", name); }

std::string json_struct_len_expectation(std::string_view expectation, std::size_t n) {
  return fmt::format("{} with {} element{}", expectation, n, n == 1 ? "" : "s");
}

}  // namespace quorvyn::base
