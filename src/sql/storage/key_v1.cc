#include "sql/storage/key_v1.h"

#include <fmt/format.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "sql/types/text_util.h"
#include "sql/types/uuid_blob.h"

namespace quorvyn::sql {
namespace key_v1_detail {

base::EngineError undecodable(std::string_view detail) {
  return base::EngineError::storage(fmt::format("cannot decode a V1 SQL key: {}", detail));
}

bool digits_only(std::string_view s, bool hex) {
  if (s.empty()) return false;
  for (char c : s) {
    const bool ok = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    if (!ok) return false;
  }
  return true;
}

// Optional sign ("+" or "-"), one or more digits, within T.
template <typename T>
bool parse_signed(std::string_view s, T* out) {
  std::string_view body = s;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) body.remove_prefix(1);
  if (!digits_only(body, false)) return false;
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

std::string first_bytes_hex_list(std::string_view key) {
  std::string out = "[";
  const std::size_t n = std::min<std::size_t>(key.size(), 24);
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("{:02x}", static_cast<std::uint8_t>(key[i]));
  }
  return out + "]";
}

// The first 24 bytes of valid UTF-8 text, cut back to a character boundary.
std::string_view first_24(std::string_view text) {
  if (text.size() <= 24) return text;
  std::size_t cut = 24;
  while (cut > 0 && (static_cast<std::uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

}  // namespace key_v1_detail

base::Result<std::string> sql_key_encode_v1(const SqlValue& v) {
  switch (v.kind()) {
    case SqlValueKind::Null:
      return base::fail(base::EngineError::invalid_request("primary key cannot be NULL"));
    case SqlValueKind::Int:
      return fmt::format("int:{}", v.as_int());
    case SqlValueKind::Double: {
      std::uint64_t bits = std::bit_cast<std::uint64_t>(v.as_double() == 0.0 ? 0.0 : v.as_double());
      constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
      bits = (bits & kSign) == 0 ? bits ^ kSign : ~bits;
      return fmt::format("dbl:{:016x}", bits);
    }
    case SqlValueKind::Decimal: {
      const SqlDecimal d = sql_decimal_normalize(v.as_decimal());
      return fmt::format("dec:{}e{}", sql_int128_to_string(d.mantissa), d.scale);
    }
    case SqlValueKind::Uuid:
      return "uid:" + sql_uuid_to_string(v.as_uuid());
    case SqlValueKind::Date:
      return fmt::format("date:{}", v.as_date());
    case SqlValueKind::Time:
      return fmt::format("time:{}", v.as_time());
    case SqlValueKind::Timestamp:
      return fmt::format("ts:{}", v.as_timestamp());
    case SqlValueKind::TimestampTz:
      return fmt::format("tstz:{}", v.as_timestamptz());
    case SqlValueKind::Json:
      return "json:" + v.as_json();
    case SqlValueKind::Blob:
      return "blob:" + sql_blob_to_hex(v.as_blob());
    case SqlValueKind::Text:
      return "txt:" + v.as_text();
    case SqlValueKind::Bool:
      return v.as_bool() ? std::string("bool:true") : std::string("bool:false");
  }
  return base::fail(base::EngineError::invalid_request("primary key cannot be NULL"));
}

base::Result<SqlValue> sql_key_decode_v1(std::string_view key) {
  using namespace key_v1_detail;
  if (!sql_is_valid_utf8(key)) {
    return base::fail(undecodable(fmt::format("not valid UTF-8: {}", first_bytes_hex_list(key))));
  }
  static constexpr std::string_view kPrefixes[] = {
      "int:", "bool:", "txt:", "dbl:", "dec:", "uid:", "date:", "time:", "tstz:", "ts:", "json:", "blob:"};
  std::string_view prefix;
  for (auto p : kPrefixes) {
    if (key.starts_with(p)) {
      prefix = p;
      break;
    }
  }
  if (prefix.empty()) return base::fail(undecodable(fmt::format("unknown type prefix in `{}`", first_24(key))));
  const std::string_view rest = key.substr(prefix.size());
  if (prefix == "int:") {
    std::int64_t n = 0;
    if (!parse_signed(rest, &n)) return base::fail(undecodable(fmt::format("`{}` is not an integer", rest)));
    return SqlValue::from_int(n);
  }
  if (prefix == "bool:") {
    if (rest == "true") return SqlValue::from_bool(true);
    if (rest == "false") return SqlValue::from_bool(false);
    return base::fail(undecodable(fmt::format("`{}` is not a boolean", rest)));
  }
  if (prefix == "txt:") return SqlValue::from_text(std::string(rest));
  if (prefix == "json:") return SqlValue::from_json_text(std::string(rest));
  if (prefix == "dbl:") {
    std::string_view h = rest;
    if (!h.empty() && h[0] == '+') h.remove_prefix(1);
    std::uint64_t bits = 0;
    if (!digits_only(h, true)) return base::fail(undecodable(fmt::format("`{}` is not a DOUBLE key", rest)));
    auto [ptr, ec] = std::from_chars(h.data(), h.data() + h.size(), bits, 16);
    if (ec != std::errc() || ptr != h.data() + h.size()) {
      return base::fail(undecodable(fmt::format("`{}` is not a DOUBLE key", rest)));
    }
    constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
    bits = (bits & kSign) != 0 ? bits & ~kSign : ~bits;
    const double x = std::bit_cast<double>(bits);
    if (!std::isfinite(x)) return base::fail(undecodable(fmt::format("`{}` decodes to NaN or infinity", rest)));
    return SqlValue::from_finite_double(x);
  }
  if (prefix == "dec:") {
    const std::size_t e = rest.find('e');
    auto bad = [&] { return base::fail(undecodable(fmt::format("`{}` is not a DECIMAL key", rest))); };
    if (e == std::string_view::npos) return bad();
    auto m = sql_int128_parse(rest.substr(0, e));
    std::string_view scale_text = rest.substr(e + 1);
    if (!scale_text.empty() && scale_text[0] == '+') scale_text.remove_prefix(1);
    unsigned scale = 0;
    if (!m || !digits_only(scale_text, false)) return bad();
    auto [ptr, ec] = std::from_chars(scale_text.data(), scale_text.data() + scale_text.size(), scale);
    if (ec != std::errc() || ptr != scale_text.data() + scale_text.size() || scale > 255) return bad();
    return SqlValue::from_decimal(*m, static_cast<std::uint8_t>(scale));
  }
  if (prefix == "uid:") {
    auto u = sql_uuid_parse(rest);
    if (!u) return base::fail(undecodable(fmt::format("`{}` is not a UUID", rest)));
    return SqlValue::from_uuid(*u);
  }
  if (prefix == "date:") {
    std::int32_t d = 0;
    if (!parse_signed(rest, &d)) return base::fail(undecodable(fmt::format("`{}` is not a day count", rest)));
    return SqlValue::from_date(d);
  }
  if (prefix == "blob:") {
    auto b = sql_blob_parse(rest);
    if (!b) return base::fail(undecodable(fmt::format("`{}` is not hex", rest)));
    return SqlValue::from_blob(std::move(*b));
  }
  std::int64_t n = 0;
  if (!parse_signed(rest, &n)) return base::fail(undecodable(fmt::format("`{}` is not a microsecond count", rest)));
  if (prefix == "time:") return SqlValue::from_time(n);
  if (prefix == "ts:") return SqlValue::from_timestamp(n);
  return SqlValue::from_timestamptz(n);
}

std::optional<std::string> sql_value_key_text(const SqlValue& value) {
  if (value.is_null()) return std::nullopt;
  auto text = sql_key_encode_v1(value);
  if (!text) {
    std::fputs("non-null encodes\n", stderr);
    std::abort();
  }
  return std::move(*text);
}

}  // namespace quorvyn::sql
