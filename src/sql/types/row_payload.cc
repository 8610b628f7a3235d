#include "sql/types/row_payload.h"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "base/json/json_text.h"
#include "sql/types/coerce.h"
#include "sql/types/text_util.h"

namespace quorvyn::sql {
namespace row_payload_detail {

template <typename T>
void put_le(std::string& out, T v) {
  using U = std::make_unsigned_t<T>;
  U u = static_cast<U>(v);
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    out += static_cast<char>(static_cast<std::uint8_t>(u & 0xFF));
    if constexpr (sizeof(T) > 1) u >>= 8;
  }
}

template <typename T>
T get_le(const char* p) {
  using U = std::make_unsigned_t<T>;
  U u = 0;
  for (std::size_t i = sizeof(T); i-- > 0;)
    u = static_cast<U>((u << 8) | static_cast<U>(static_cast<std::uint8_t>(p[i])));
  return static_cast<T>(u);
}

void put_tag(std::string& out, SqlRowFieldTag t) { out += static_cast<char>(static_cast<std::uint8_t>(t)); }

void put_sized(std::string& out, SqlRowFieldTag t, const void* data, std::size_t n) {
  if (n > std::numeric_limits<std::uint32_t>::max()) {
    // A length the field cannot express would corrupt the row; values that big never pass the request limits.
    std::fputs("SQL row field larger than 4 GiB cannot be stored\n", stderr);
    std::abort();
  }
  put_tag(out, t);
  put_le<std::uint32_t>(out, static_cast<std::uint32_t>(n));
  out.append(static_cast<const char*>(data), n);
}

base::EngineError corrupt(std::string_view detail) {
  return base::EngineError::storage(fmt::format("corrupt SQL row: {}", detail));
}

// The declared-type name a field tag is checked as (INT fields count as BIGINT).
SqlType stored_type(SqlRowFieldTag t) {
  switch (t) {
    case SqlRowFieldTag::Int:
      return SqlType::BigInt;
    case SqlRowFieldTag::Text:
      return SqlType::Text;
    case SqlRowFieldTag::Bool:
      return SqlType::Bool;
    case SqlRowFieldTag::Double:
      return SqlType::Double;
    case SqlRowFieldTag::Decimal:
      return SqlType::Decimal;
    case SqlRowFieldTag::Uuid:
      return SqlType::Uuid;
    case SqlRowFieldTag::Date:
      return SqlType::Date;
    case SqlRowFieldTag::Time:
      return SqlType::Time;
    case SqlRowFieldTag::Timestamp:
      return SqlType::Timestamp;
    case SqlRowFieldTag::TimestampTz:
      return SqlType::TimestampTz;
    case SqlRowFieldTag::Json:
      return SqlType::Json;
    case SqlRowFieldTag::Blob:
      return SqlType::Blob;
    case SqlRowFieldTag::Null:
      break;
  }
  return SqlType::Text;
}

bool is_integer_type(SqlType t) { return t == SqlType::SmallInt || t == SqlType::Int || t == SqlType::BigInt; }

SqlValue fill_value(const TableSchema& schema, std::size_t j) {
  if (auto it = schema.absent_fills.find(j); it != schema.absent_fills.end()) return it->second;
  if (schema.columns[j].default_value) return *schema.columns[j].default_value;
  return SqlValue::null();
}

std::size_t required_prefix(const TableSchema& schema) {
  std::size_t n = 1;
  if (schema.primary_key) {
    for (std::size_t i = 0; i < schema.columns.size(); ++i) {
      if (schema.columns[i].name == *schema.primary_key) {
        n = i + 1;
        break;
      }
    }
  }
  return std::min(n, schema.columns.size());
}

// Reads one field at `pos` (just after the tag) into `out`; advances pos.
base::Status read_body(SqlRowFieldTag tag, std::string_view p, std::size_t& pos, SqlValue* out) {
  const std::size_t left = p.size() - pos;
  auto need = [&](std::size_t n) { return left >= n; };
  const char* at = p.data() + pos;
  switch (tag) {
    case SqlRowFieldTag::Null:
      *out = SqlValue::null();
      return {};
    case SqlRowFieldTag::Bool:
      if (!need(1)) return base::fail(corrupt("truncated field payload"));
      *out = SqlValue::from_bool(at[0] != 0);
      pos += 1;
      return {};
    case SqlRowFieldTag::Int:
    case SqlRowFieldTag::Time:
    case SqlRowFieldTag::Timestamp:
    case SqlRowFieldTag::TimestampTz: {
      if (!need(8)) return base::fail(corrupt("truncated field payload"));
      const auto v = get_le<std::int64_t>(at);
      pos += 8;
      if (tag == SqlRowFieldTag::Int) {
        *out = SqlValue::from_int(v);
      } else if (tag == SqlRowFieldTag::Time) {
        if (static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(kSqlMicrosPerDay - 1)) {
          return base::fail(corrupt("TIME field is outside a single day"));
        }
        *out = SqlValue::from_time(v);
      } else if (tag == SqlRowFieldTag::Timestamp) {
        *out = SqlValue::from_timestamp(v);
      } else {
        *out = SqlValue::from_timestamptz(v);
      }
      return {};
    }
    case SqlRowFieldTag::Double: {
      if (!need(8)) return base::fail(corrupt("truncated field payload"));
      const double x = std::bit_cast<double>(get_le<std::uint64_t>(at));
      pos += 8;
      if (!std::isfinite(x)) return base::fail(corrupt("DOUBLE field holds NaN or infinity"));
      *out = SqlValue::from_finite_double(x);
      return {};
    }
    case SqlRowFieldTag::Decimal: {
      if (!need(17)) return base::fail(corrupt("truncated field payload"));
      const auto lo = get_le<std::uint64_t>(at);
      const auto hi = get_le<std::uint64_t>(at + 8);
      const auto scale = static_cast<std::uint8_t>(at[16]);
      pos += 17;
      if (scale > kSqlDecimalMaxScale) return base::fail(corrupt("DECIMAL field carries an impossible scale"));
      const auto m = static_cast<Int128>((static_cast<UInt128>(hi) << 64) | lo);
      *out = SqlValue::from_decimal(m, scale);
      return {};
    }
    case SqlRowFieldTag::Uuid: {
      if (!need(16)) return base::fail(corrupt("truncated field payload"));
      SqlUuid u{};
      std::memcpy(u.data(), at, 16);
      pos += 16;
      *out = SqlValue::from_uuid(u);
      return {};
    }
    case SqlRowFieldTag::Date:
      if (!need(4)) return base::fail(corrupt("truncated field payload"));
      *out = SqlValue::from_date(get_le<std::int32_t>(at));
      pos += 4;
      return {};
    case SqlRowFieldTag::Text:
    case SqlRowFieldTag::Json:
    case SqlRowFieldTag::Blob: {
      if (!need(4)) return base::fail(corrupt("truncated field payload"));
      const std::size_t n = get_le<std::uint32_t>(at);
      if (left - 4 < n) return base::fail(corrupt("truncated field payload"));
      std::string_view body(at + 4, n);
      pos += 4 + n;
      if (tag == SqlRowFieldTag::Blob) {
        *out = SqlValue::from_blob(SqlBytes(body.begin(), body.end()));
      } else if (!sql_is_valid_utf8(body)) {
        return base::fail(
            corrupt(tag == SqlRowFieldTag::Text ? "text field is not valid UTF-8" : "JSON field is not valid UTF-8"));
      } else if (tag == SqlRowFieldTag::Text) {
        *out = SqlValue::from_text(std::string(body));
      } else {
        *out = SqlValue::from_json_text(std::string(body));
      }
      return {};
    }
  }
  return base::fail(corrupt("truncated field payload"));
}

base::Result<std::vector<SqlValue>> decode_binary(const TableSchema& schema, std::string_view p) {
  if (p.size() == 1) return base::fail(corrupt("binary header truncated"));
  const auto version = static_cast<std::uint8_t>(p[1]);
  if (version != 1 && version != 2) {
    return base::fail(corrupt(fmt::format("unsupported row format version {}", version)));
  }
  const std::size_t ncols = schema.columns.size();
  const std::size_t required = required_prefix(schema);
  std::vector<SqlValue> row;
  row.reserve(ncols);
  std::size_t pos = 2;
  for (std::size_t j = 0; j < ncols; ++j) {
    if (j >= required && pos >= p.size()) {
      for (std::size_t k = j; k < ncols; ++k) row.push_back(fill_value(schema, k));
      return row;
    }
    if (pos >= p.size()) return base::fail(corrupt("truncated row: missing field tag"));
    const auto raw_tag = static_cast<std::uint8_t>(p[pos++]);
    if (raw_tag > 12) return base::fail(corrupt(fmt::format("unknown field tag 0x{:02x}", raw_tag)));
    const auto tag = static_cast<SqlRowFieldTag>(raw_tag);
    if (tag != SqlRowFieldTag::Null) {
      if (auto s = sql_row_check_field_type(schema.columns[j].sql_type, stored_type(tag)); !s) {
        return base::fail(s.error());
      }
    }
    SqlValue v;
    if (auto s = read_body(tag, p, pos, &v); !s) return base::fail(s.error());
    row.push_back(std::move(v));
  }
  if (pos < p.size()) return base::fail(corrupt("trailing bytes after last column (format/schema drift)"));
  return row;
}

base::Result<std::vector<SqlValue>> decode_json(const TableSchema& schema, std::string_view p) {
  base::JsonParseOptions options;
  options.input = base::JsonInput::Bytes;
  auto doc = base::parse_json_strict(p, options);
  if (!doc) return base::fail(corrupt(fmt::format("payload is neither binary nor JSON: {}", doc.error().message())));
  std::vector<SqlValue> row;
  row.reserve(schema.columns.size());
  for (std::size_t j = 0; j < schema.columns.size(); ++j) {
    const auto& col = schema.columns[j];
    if (doc->is_object()) {
      if (auto it = doc->find(col.name); it != doc->end()) {
        auto v = sql_value_from_json_field(*it, col.sql_type);
        if (!v) return base::fail(v.error());
        row.push_back(std::move(*v));
        continue;
      }
    }
    row.push_back(fill_value(schema, j));
  }
  return row;
}

}  // namespace row_payload_detail

std::string sql_row_encode(const std::vector<SqlValue>& values) {
  using namespace row_payload_detail;
  std::string out;
  out.reserve(2 + 5 * values.size());
  out += static_cast<char>(kSqlRowMarker);
  bool v2 = false;
  for (const auto& v : values) {
    const auto k = v.kind();
    if (k != SqlValueKind::Null && k != SqlValueKind::Int && k != SqlValueKind::Text && k != SqlValueKind::Bool) {
      v2 = true;
    }
  }
  out += static_cast<char>(v2 ? 2 : 1);
  for (const auto& v : values) {
    switch (v.kind()) {
      case SqlValueKind::Null:
        put_tag(out, SqlRowFieldTag::Null);
        break;
      case SqlValueKind::Int:
        put_tag(out, SqlRowFieldTag::Int);
        put_le<std::int64_t>(out, v.as_int());
        break;
      case SqlValueKind::Text:
        put_sized(out, SqlRowFieldTag::Text, v.as_text().data(), v.as_text().size());
        break;
      case SqlValueKind::Bool:
        put_tag(out, SqlRowFieldTag::Bool);
        out += static_cast<char>(v.as_bool() ? 1 : 0);
        break;
      case SqlValueKind::Double:
        put_tag(out, SqlRowFieldTag::Double);
        put_le<std::uint64_t>(out, std::bit_cast<std::uint64_t>(v.as_double()));
        break;
      case SqlValueKind::Decimal: {
        put_tag(out, SqlRowFieldTag::Decimal);
        const auto u = static_cast<UInt128>(v.as_decimal().mantissa);
        put_le<std::uint64_t>(out, static_cast<std::uint64_t>(u));
        put_le<std::uint64_t>(out, static_cast<std::uint64_t>(u >> 64));
        out += static_cast<char>(v.as_decimal().scale);
        break;
      }
      case SqlValueKind::Uuid:
        put_tag(out, SqlRowFieldTag::Uuid);
        out.append(reinterpret_cast<const char*>(v.as_uuid().data()), 16);
        break;
      case SqlValueKind::Date:
        put_tag(out, SqlRowFieldTag::Date);
        put_le<std::int32_t>(out, v.as_date());
        break;
      case SqlValueKind::Time:
        put_tag(out, SqlRowFieldTag::Time);
        put_le<std::int64_t>(out, v.as_time());
        break;
      case SqlValueKind::Timestamp:
        put_tag(out, SqlRowFieldTag::Timestamp);
        put_le<std::int64_t>(out, v.as_timestamp());
        break;
      case SqlValueKind::TimestampTz:
        put_tag(out, SqlRowFieldTag::TimestampTz);
        put_le<std::int64_t>(out, v.as_timestamptz());
        break;
      case SqlValueKind::Json:
        put_sized(out, SqlRowFieldTag::Json, v.as_json().data(), v.as_json().size());
        break;
      case SqlValueKind::Blob:
        put_sized(out, SqlRowFieldTag::Blob, v.as_blob().data(), v.as_blob().size());
        break;
    }
  }
  return out;
}

base::Result<std::vector<SqlValue>> sql_row_decode(const TableSchema& schema, std::string_view payload) {
  if (!payload.empty() && static_cast<std::uint8_t>(payload[0]) == kSqlRowMarker) {
    return row_payload_detail::decode_binary(schema, payload);
  }
  return row_payload_detail::decode_json(schema, payload);
}

base::Status sql_row_check_field_type(SqlType declared, SqlType stored) {
  using row_payload_detail::is_integer_type;
  if (declared == stored || (is_integer_type(declared) && is_integer_type(stored))) return {};
  return base::fail(row_payload_detail::corrupt(fmt::format("column type mismatch: stored {}, schema expects {}",
                                                            sql_type_label(stored), sql_type_label(declared))));
}

}  // namespace quorvyn::sql
