#include "sql/types/uuid_blob.h"

#include <fmt/format.h>

#include "base/ascii_text.h"
#include "sql/types/text_util.h"

namespace quorvyn::sql {
namespace uuid_blob_detail {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace uuid_blob_detail

base::Result<SqlUuid> sql_uuid_parse(std::string_view input) {
  using uuid_blob_detail::hex_value;
  const std::string_view t = sql_trim_unicode(input);
  std::string digits;
  digits.reserve(32);
  bool has_hyphen = false;
  for (char c : t) {
    if (c == '-') {
      has_hyphen = true;
    } else {
      digits += c;
    }
  }
  bool all_hex = digits.size() == 32;
  for (char c : digits) all_hex = all_hex && hex_value(c) >= 0;
  if (!all_hex) {
    return base::fail(base::EngineError::invalid_request(
        fmt::format("invalid UUID `{}`: expected 32 hex digits, optionally hyphenated", t)));
  }
  if (has_hyphen) {
    static constexpr std::size_t kGroups[] = {8, 4, 4, 4, 12};
    std::size_t group = 0, start = 0;
    bool ok = true;
    for (std::size_t i = 0; i <= t.size() && ok; ++i) {
      if (i == t.size() || t[i] == '-') {
        ok = group < 5 && i - start == kGroups[group];
        ++group;
        start = i + 1;
      }
    }
    if (!ok || group != 5) {
      return base::fail(
          base::EngineError::invalid_request(fmt::format("invalid UUID `{}`: hyphenated form must be 8-4-4-4-12", t)));
    }
  }
  SqlUuid out{};
  for (std::size_t i = 0; i < 16; ++i) {
    out[i] = static_cast<std::uint8_t>(hex_value(digits[2 * i]) * 16 + hex_value(digits[2 * i + 1]));
  }
  return out;
}

std::string sql_uuid_to_string(const SqlUuid& u) {
  const std::string_view bytes(reinterpret_cast<const char*>(u.data()), u.size());
  return base::hex_lower(bytes.substr(0, 4)) + "-" + base::hex_lower(bytes.substr(4, 2)) + "-" +
         base::hex_lower(bytes.substr(6, 2)) + "-" + base::hex_lower(bytes.substr(8, 2)) + "-" +
         base::hex_lower(bytes.substr(10, 6));
}

base::Result<SqlBytes> sql_blob_parse(std::string_view input) {
  using uuid_blob_detail::hex_value;
  const std::string_view t = sql_trim_unicode(input);
  std::string_view rest = t;
  if (rest.size() >= 2 &&
      ((rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) || (rest[0] == '\\' && rest[1] == 'x'))) {
    rest.remove_prefix(2);
  }
  bool ok = rest.size() % 2 == 0;
  for (char c : rest) ok = ok && hex_value(c) >= 0;
  if (!ok) {
    return base::fail(base::EngineError::invalid_request(
        fmt::format("invalid BLOB `{}`: expected an even number of hex digits, optionally 0x-prefixed", t)));
  }
  SqlBytes out(rest.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<std::uint8_t>(hex_value(rest[2 * i]) * 16 + hex_value(rest[2 * i + 1]));
  }
  return out;
}

std::string sql_blob_to_hex(const SqlBytes& bytes) {
  return "0x" + base::hex_lower(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace quorvyn::sql
