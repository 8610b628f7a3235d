#include "sql/storage/key_codec.h"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "sql/storage/key_v1.h"
#include "sql/types/text_util.h"

namespace quorvyn::sql {
namespace key_codec_detail {

constexpr std::uint8_t kBool = 0x01, kInt = 0x02, kText = 0x03, kDouble = 0x04, kDecimal = 0x05, kUuid = 0x06,
                       kDate = 0x07, kTime = 0x08, kTimestamp = 0x09, kTimestampTz = 0x0A, kJson = 0x0B, kBlob = 0x0C;

template <typename U>
void put_be(std::string& out, U v) {
  for (std::size_t i = sizeof(U); i-- > 0;) out += static_cast<char>(static_cast<std::uint8_t>(v >> (8 * i)));
}

template <typename U>
U get_be(const char* p) {
  U v = 0;
  for (std::size_t i = 0; i < sizeof(U); ++i) v = static_cast<U>((v << 8) | static_cast<std::uint8_t>(p[i]));
  return v;
}

std::string with_tag(std::uint8_t tag) { return std::string(1, static_cast<char>(tag)); }

base::EngineError malformed(std::string_view detail) {
  return base::EngineError::invalid_request(fmt::format("malformed key encoding: {}", detail));
}

std::uint64_t double_key_bits(double x) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(x == 0.0 ? 0.0 : x);
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  return (bits & kSign) == 0 ? bits ^ kSign : ~bits;
}

struct ByteStringMessages {
  const char* unterminated;
  const char* bad_escape;
  const char* trailing;
};
constexpr ByteStringMessages kTextMessages = {"TEXT is unterminated", "0x00 in TEXT must be followed by 0x00 or 0xFF",
                                              "trailing bytes after the TEXT terminator"};
constexpr ByteStringMessages kBytesMessages = {"value is unterminated",
                                               "0x00 in a byte string must be followed by 0x00 or 0xFF",
                                               "trailing bytes after the terminator"};

base::Result<std::string> unescape(std::string_view body, const ByteStringMessages& m) {
  std::string out;
  out.reserve(body.size());
  std::size_t i = 0;
  while (true) {
    if (i >= body.size()) return base::fail(malformed(m.unterminated));
    const auto b = static_cast<std::uint8_t>(body[i]);
    if (b != 0x00) {
      out += body[i];
      ++i;
      continue;
    }
    if (i + 1 >= body.size()) return base::fail(malformed(m.unterminated));
    const auto next = static_cast<std::uint8_t>(body[i + 1]);
    if (next == 0xFF) {
      out += '\0';
      i += 2;
    } else if (next == 0x00) {
      if (i + 2 != body.size()) return base::fail(malformed(m.trailing));
      return out;
    } else {
      return base::fail(malformed(m.bad_escape));
    }
  }
}

}  // namespace key_codec_detail

std::string sql_key_escape_bytes(std::uint8_t tag, std::string_view content) {
  std::string out;
  out.reserve(content.size() + 3);
  out += static_cast<char>(tag);
  for (char c : content) {
    out += c;
    if (c == '\0') out += static_cast<char>(0xFF);
  }
  out += '\0';
  out += '\0';
  return out;
}

base::Result<std::string> sql_key_unescape_bytes(std::string_view body) {
  return key_codec_detail::unescape(body, key_codec_detail::kBytesMessages);
}

base::Result<std::string> sql_key_value_encode(const SqlValue& v) {
  using namespace key_codec_detail;
  std::string out;
  switch (v.kind()) {
    case SqlValueKind::Null:
      return base::fail(base::EngineError::invalid_request(
          "NULL has no key encoding: it cannot be a primary key and is not indexed"));
    case SqlValueKind::Bool:
      out = with_tag(kBool);
      out += static_cast<char>(v.as_bool() ? 1 : 0);
      return out;
    case SqlValueKind::Int:
      out = with_tag(kInt);
      put_be<std::uint64_t>(out, static_cast<std::uint64_t>(v.as_int()) ^ (std::uint64_t{1} << 63));
      return out;
    case SqlValueKind::Text:
      return sql_key_escape_bytes(kText, v.as_text());
    case SqlValueKind::Double:
      out = with_tag(kDouble);
      put_be<std::uint64_t>(out, double_key_bits(v.as_double()));
      return out;
    case SqlValueKind::Decimal: {
      const SqlDecimal d = v.as_decimal();
      auto at18 = sql_decimal_rescale(d.mantissa, d.scale, kSqlDecimalMaxScale);
      if (!at18) {
        return base::fail(base::EngineError::invalid_request(fmt::format(
            "DECIMAL {} is too large to be a key: a key is rescaled to {} decimal places so that two spellings of one "
            "number produce one key, and that does not fit in 128 bits",
            sql_decimal_to_string(d), kSqlDecimalMaxScale)));
      }
      out = with_tag(kDecimal);
      const UInt128 u = static_cast<UInt128>(*at18) ^ (static_cast<UInt128>(1) << 127);
      put_be<std::uint64_t>(out, static_cast<std::uint64_t>(u >> 64));
      put_be<std::uint64_t>(out, static_cast<std::uint64_t>(u));
      return out;
    }
    case SqlValueKind::Uuid:
      out = with_tag(kUuid);
      out.append(reinterpret_cast<const char*>(v.as_uuid().data()), 16);
      return out;
    case SqlValueKind::Date:
      out = with_tag(kDate);
      put_be<std::uint32_t>(out, static_cast<std::uint32_t>(v.as_date()) ^ (std::uint32_t{1} << 31));
      return out;
    case SqlValueKind::Time:
    case SqlValueKind::Timestamp:
    case SqlValueKind::TimestampTz: {
      const auto k = v.kind();
      const std::int64_t n = k == SqlValueKind::Time        ? v.as_time()
                             : k == SqlValueKind::Timestamp ? v.as_timestamp()
                                                            : v.as_timestamptz();
      out = with_tag(k == SqlValueKind::Time ? kTime : k == SqlValueKind::Timestamp ? kTimestamp : kTimestampTz);
      put_be<std::uint64_t>(out, static_cast<std::uint64_t>(n) ^ (std::uint64_t{1} << 63));
      return out;
    }
    case SqlValueKind::Json:
      return sql_key_escape_bytes(kJson, v.as_json());
    case SqlValueKind::Blob:
      return sql_key_escape_bytes(
          kBlob, std::string_view(reinterpret_cast<const char*>(v.as_blob().data()), v.as_blob().size()));
  }
  return base::fail(base::EngineError::invalid_request("unknown value kind"));
}

base::Result<SqlValue> sql_key_value_decode(std::string_view key) {
  using namespace key_codec_detail;
  if (key.empty()) return base::fail(malformed("empty"));
  const auto tag = static_cast<std::uint8_t>(key[0]);
  const char* body = key.data() + 1;
  const std::size_t len = key.size();
  constexpr std::uint64_t kSign64 = std::uint64_t{1} << 63;
  switch (tag) {
    case kBool:
      if (len != 2 || static_cast<std::uint8_t>(body[0]) > 1) {
        return base::fail(malformed("BOOL body must be exactly one byte, 0x00 or 0x01"));
      }
      return SqlValue::from_bool(body[0] == 1);
    case kInt:
      if (len != 9) return base::fail(malformed("INT body must be exactly 8 bytes"));
      return SqlValue::from_int(static_cast<std::int64_t>(get_be<std::uint64_t>(body) ^ kSign64));
    case kDouble: {
      if (len != 9) return base::fail(malformed("DOUBLE body must be exactly 8 bytes"));
      std::uint64_t bits = get_be<std::uint64_t>(body);
      bits = (bits & kSign64) != 0 ? bits & ~kSign64 : ~bits;
      const double x = std::bit_cast<double>(bits);
      if (!std::isfinite(x)) return base::fail(malformed("DOUBLE body decodes to NaN or infinity"));
      return SqlValue::from_finite_double(x);
    }
    case kDecimal: {
      if (len != 17) return base::fail(malformed("DECIMAL body must be exactly 16 bytes"));
      const UInt128 u = (static_cast<UInt128>(get_be<std::uint64_t>(body)) << 64) | get_be<std::uint64_t>(body + 8);
      const auto m = static_cast<Int128>(u ^ (static_cast<UInt128>(1) << 127));
      return SqlValue::from_decimal(sql_decimal_normalize(SqlDecimal{m, kSqlDecimalMaxScale}));
    }
    case kUuid: {
      if (len != 17) return base::fail(malformed("UUID body must be exactly 16 bytes"));
      SqlUuid u{};
      std::memcpy(u.data(), body, 16);
      return SqlValue::from_uuid(u);
    }
    case kDate:
      if (len != 5) return base::fail(malformed("DATE body must be exactly 4 bytes"));
      return SqlValue::from_date(static_cast<std::int32_t>(get_be<std::uint32_t>(body) ^ (std::uint32_t{1} << 31)));
    case kTime:
    case kTimestamp:
    case kTimestampTz: {
      if (len != 9) return base::fail(malformed("temporal body must be exactly 8 bytes"));
      const auto n = static_cast<std::int64_t>(get_be<std::uint64_t>(body) ^ kSign64);
      if (tag == kTime) return SqlValue::from_time(n);
      return tag == kTimestamp ? SqlValue::from_timestamp(n) : SqlValue::from_timestamptz(n);
    }
    case kText: {
      auto content = unescape(key.substr(1), kTextMessages);
      if (!content) return base::fail(content.error());
      if (!sql_is_valid_utf8(*content)) return base::fail(malformed("TEXT is not valid UTF-8"));
      return SqlValue::from_text(std::move(*content));
    }
    case kJson:
    case kBlob: {
      auto content = unescape(key.substr(1), kBytesMessages);
      if (!content) return base::fail(content.error());
      if (tag == kBlob) return SqlValue::from_blob(SqlBytes(content->begin(), content->end()));
      if (!sql_is_valid_utf8(*content)) return base::fail(malformed("JSON is not valid UTF-8"));
      return SqlValue::from_json_text(std::move(*content));
    }
    default:
      return base::fail(malformed(fmt::format("unknown type tag 0x{:02x}", tag)));
  }
}

base::Result<std::string> sql_index_key_encode_checked(SqlKeyCodecFlag binary, const SqlValue& value) {
  if (binary) return sql_key_value_encode(value);
  // The v1 text codec keys every non-NULL value; a DECIMAL that has no v2 key is
  // refused under v1 too, so that a later migration can never meet it.
  if (value.is(SqlValueKind::Decimal)) {
    if (auto v2 = sql_key_value_encode(value); !v2) return base::fail(v2.error());
  }
  if (value.is_null()) return sql_key_value_encode(value);
  return sql_key_encode_v1(value);
}

std::optional<std::string> sql_index_key_encode(SqlKeyCodecFlag binary, const SqlValue& value) {
  auto key = sql_index_key_encode_checked(binary, value);
  if (!key) return std::nullopt;
  return std::move(*key);
}

std::string sql_table_namespace(std::string_view table) { return fmt::format("sql:{}", table); }

storage::StorageKey sql_row_address(std::string_view database, std::string_view table, std::string_view key) {
  storage::StorageKey k;
  k.database = std::string(database);
  k.model = storage::DataModel::SqlRow;
  k.ns = sql_table_namespace(table);
  k.key = std::string(key);
  return k;
}

}  // namespace quorvyn::sql
