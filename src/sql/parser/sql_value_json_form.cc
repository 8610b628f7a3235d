#include "sql/parser/sql_value_json_form.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace quorvyn::sql {
namespace value_json_detail {

constexpr std::string_view kVariants =
    "one of `Int`, `Double`, `Decimal`, `Uuid`, `Date`, `Time`, `Timestamp`, `TimestampTz`, `Json`, `Blob`, `Text`, "
    "`Bool`, `Null`";

base::EngineError invalid_type(const nlohmann::json& j, std::string_view expected) {
  return base::EngineError::serde(fmt::format("invalid type: {}, expected {}", json_value_unexpected(j), expected));
}

base::Result<std::int64_t> read_i64(const nlohmann::json& j) {
  if (j.is_number_integer()) {
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
      return base::fail(
          base::EngineError::serde(fmt::format("invalid value: integer `{}`, expected i64", j.get<std::uint64_t>())));
    }
    return j.get<std::int64_t>();
  }
  return base::fail(invalid_type(j, "i64"));
}

base::Result<std::vector<std::uint8_t>> read_bytes(const nlohmann::json& j, std::size_t exact, bool fixed) {
  if (!j.is_array()) return base::fail(invalid_type(j, fixed ? "an array of length 16" : "a sequence"));
  if (fixed && j.size() != exact) {
    return base::fail(
        base::EngineError::serde(fmt::format("invalid length {}, expected an array of length 16", j.size())));
  }
  std::vector<std::uint8_t> out;
  out.reserve(j.size());
  for (const auto& e : j) {
    if (!e.is_number_integer()) return base::fail(invalid_type(e, "u8"));
    const bool neg = !e.is_number_unsigned() && e.get<std::int64_t>() < 0;
    if (neg || e.get<std::uint64_t>() > 255) {
      return base::fail(base::EngineError::serde(fmt::format("invalid value: integer `{}`, expected u8", e.dump())));
    }
    out.push_back(static_cast<std::uint8_t>(e.get<std::uint64_t>()));
  }
  return out;
}

// A mantissa travels as a string of decimal digits; refusals use the wording
// of an integer parser so a bad record names what is wrong with the digits.
base::Result<Int128> read_mantissa(std::string_view text) {
  if (text.empty()) return base::fail(base::EngineError::serde("cannot parse integer from empty string"));
  const bool negative = text.front() == '-';
  const std::string_view digits = (negative || text.front() == '+') ? text.substr(1) : text;
  const bool all_digits =
      !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!all_digits) return base::fail(base::EngineError::serde("invalid digit found in string"));
  auto m = sql_int128_parse(negative ? text : digits);
  if (!m) {
    return base::fail(base::EngineError::serde(negative ? "number too small to fit in target type"
                                                        : "number too large to fit in target type"));
  }
  return *m;
}

void write_string(std::string_view s, std::string& out) {
  out += nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace value_json_detail

std::string json_value_unexpected(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return fmt::format("boolean `{}`", j.get<bool>() ? "true" : "false");
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
      return fmt::format("integer `{}`", j.dump());
    case nlohmann::json::value_t::number_float:
      return fmt::format("floating point `{}`", j.dump());
    case nlohmann::json::value_t::string:
      return fmt::format("string {}", j.dump());
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

void sql_value_json_form_write(const SqlValue& v, std::string& out) {
  using value_json_detail::write_string;
  const auto kind_name = sql_value_kind_name(v.kind());
  if (v.is_null()) {
    out += "\"Null\"";
    return;
  }
  out += "{\"";
  out += kind_name;
  out += "\":";
  switch (v.kind()) {
    case SqlValueKind::Int:
      out += std::to_string(v.as_int());
      break;
    case SqlValueKind::Double:
      out += std::isfinite(v.as_double()) ? nlohmann::json(v.as_double()).dump() : "null";
      break;
    case SqlValueKind::Decimal:
      out += "[\"" + sql_int128_to_string(v.as_decimal().mantissa) + "\"," + std::to_string(v.as_decimal().scale) + "]";
      break;
    case SqlValueKind::Uuid:
    case SqlValueKind::Blob: {
      out += '[';
      bool first = true;
      auto emit = [&](std::uint8_t b) {
        if (!first) out += ',';
        first = false;
        out += std::to_string(b);
      };
      if (v.kind() == SqlValueKind::Uuid) {
        for (auto b : v.as_uuid()) emit(b);
      } else {
        for (auto b : v.as_blob()) emit(b);
      }
      out += ']';
      break;
    }
    case SqlValueKind::Date:
      out += std::to_string(v.as_date());
      break;
    case SqlValueKind::Time:
      out += std::to_string(v.as_time());
      break;
    case SqlValueKind::Timestamp:
      out += std::to_string(v.as_timestamp());
      break;
    case SqlValueKind::TimestampTz:
      out += std::to_string(v.as_timestamptz());
      break;
    case SqlValueKind::Json:
      write_string(v.as_json(), out);
      break;
    case SqlValueKind::Text:
      write_string(v.as_text(), out);
      break;
    case SqlValueKind::Bool:
      out += v.as_bool() ? "true" : "false";
      break;
    case SqlValueKind::Null:
      break;
  }
  out += '}';
}

base::Result<SqlValue> sql_value_json_form_read(const nlohmann::json& j) {
  using namespace value_json_detail;  // NOLINT: local helpers only
  if (j.is_string()) {
    const auto& name = j.get_ref<const std::string&>();
    if (name == "Null") return SqlValue::null();
    for (int k = 0; k < 12; ++k) {
      if (sql_value_kind_name(static_cast<SqlValueKind>(k)) == name) {
        return base::fail(base::EngineError::serde("invalid type: unit variant, expected newtype variant"));
      }
    }
    return base::fail(base::EngineError::serde(fmt::format("unknown variant `{}`, expected {}", name, kVariants)));
  }
  if (!j.is_object()) return base::fail(invalid_type(j, "enum SqlValue"));
  if (j.size() != 1) {
    return base::fail(base::EngineError::serde(j.empty() ? "expected an enum variant name, got an empty map"
                                                         : "expected a map with exactly one variant key"));
  }
  const auto first = j.begin();
  const std::string& name = first.key();
  const nlohmann::json& body = first.value();
  int kind = -1;
  for (int k = 0; k < 13; ++k) {
    if (sql_value_kind_name(static_cast<SqlValueKind>(k)) == name) kind = k;
  }
  if (kind < 0) {
    return base::fail(base::EngineError::serde(fmt::format("unknown variant `{}`, expected {}", name, kVariants)));
  }
  switch (static_cast<SqlValueKind>(kind)) {
    case SqlValueKind::Int: {
      auto i = read_i64(body);
      if (!i) return base::fail(i.error());
      return SqlValue::from_int(*i);
    }
    case SqlValueKind::Double: {
      if (body.is_null()) {
        return base::fail(base::EngineError::serde("invalid type: null, expected a finite f64"));
      }
      if (!body.is_number()) return base::fail(invalid_type(body, "f64"));
      const double x = body.get<double>();
      if (!std::isfinite(x)) return base::fail(base::EngineError::serde("invalid value: non-finite f64"));
      return SqlValue::from_finite_double(x);
    }
    case SqlValueKind::Decimal: {
      if (!body.is_array()) return base::fail(invalid_type(body, "a tuple of size 2"));
      if (body.size() != 2) {
        return base::fail(base::EngineError::serde(
            fmt::format("invalid length {}, expected tuple variant SqlValue::Decimal with 2 elements", body.size())));
      }
      if (!body[0].is_string()) return base::fail(invalid_type(body[0], "a string"));
      auto m = read_mantissa(body[0].get_ref<const std::string&>());
      if (!m) return base::fail(m.error());
      if (!body[1].is_number_integer() || body[1].get<std::int64_t>() < 0 || body[1].get<std::int64_t>() > 255) {
        return base::fail(invalid_type(body[1], "u8"));
      }
      return SqlValue::from_decimal(*m, static_cast<std::uint8_t>(body[1].get<std::int64_t>()));
    }
    case SqlValueKind::Uuid: {
      auto bytes = read_bytes(body, 16, true);
      if (!bytes) return base::fail(bytes.error());
      SqlUuid u{};
      std::copy(bytes->begin(), bytes->end(), u.begin());
      return SqlValue::from_uuid(u);
    }
    case SqlValueKind::Date: {
      auto i = read_i64(body);
      if (!i) return base::fail(i.error());
      if (*i < INT32_MIN || *i > INT32_MAX) {
        return base::fail(base::EngineError::serde(fmt::format("invalid value: integer `{}`, expected i32", *i)));
      }
      return SqlValue::from_date(static_cast<std::int32_t>(*i));
    }
    case SqlValueKind::Time:
    case SqlValueKind::Timestamp:
    case SqlValueKind::TimestampTz: {
      auto i = read_i64(body);
      if (!i) return base::fail(i.error());
      if (kind == static_cast<int>(SqlValueKind::Time)) return SqlValue::from_time(*i);
      if (kind == static_cast<int>(SqlValueKind::Timestamp)) return SqlValue::from_timestamp(*i);
      return SqlValue::from_timestamptz(*i);
    }
    case SqlValueKind::Json:
    case SqlValueKind::Text: {
      if (!body.is_string()) return base::fail(invalid_type(body, "a string"));
      auto s = body.get<std::string>();
      return kind == static_cast<int>(SqlValueKind::Json) ? SqlValue::from_json_text(std::move(s))
                                                          : SqlValue::from_text(std::move(s));
    }
    case SqlValueKind::Blob: {
      auto bytes = read_bytes(body, 0, false);
      if (!bytes) return base::fail(bytes.error());
      return SqlValue::from_blob(std::move(*bytes));
    }
    case SqlValueKind::Bool:
      if (!body.is_boolean()) return base::fail(invalid_type(body, "a boolean"));
      return SqlValue::from_bool(body.get<bool>());
    case SqlValueKind::Null:
      // The one-member object form of a unit variant carries null.
      if (body.is_null()) return SqlValue::null();
      return base::fail(base::EngineError::serde("invalid type: newtype variant, expected unit variant"));
  }
  return base::fail(base::EngineError::serde("unreachable value kind"));
}

}  // namespace quorvyn::sql
