#include "sql/types/sql_value.h"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>

#include "sql/types/double_text.h"
#include "sql/types/temporal.h"
#include "sql/types/uuid_blob.h"

namespace quorvyn::sql {
namespace sql_value_detail {

constexpr std::string_view kTypeNames[kSqlTypeCount] = {"smallint", "int",  "bigint", "double",    "decimal",
                                                        "uuid",     "date", "time",   "timestamp", "timestamptz",
                                                        "json",     "blob", "text",   "bool"};
constexpr std::string_view kTypeLabels[kSqlTypeCount] = {"SMALLINT", "INT",  "BIGINT", "DOUBLE",    "DECIMAL",
                                                         "UUID",     "DATE", "TIME",   "TIMESTAMP", "TIMESTAMPTZ",
                                                         "JSON",     "BLOB", "TEXT",   "BOOL"};
constexpr std::string_view kValueLabels[13] = {"INT",         "DOUBLE", "DECIMAL", "UUID", "DATE", "TIME", "TIMESTAMP",
                                               "TIMESTAMPTZ", "JSON",   "BLOB",    "TEXT", "BOOL", "NULL"};
constexpr std::string_view kKindNames[13] = {"Int",         "Double", "Decimal", "Uuid", "Date", "Time", "Timestamp",
                                             "TimestampTz", "Json",   "Blob",    "Text", "Bool", "Null"};

std::partial_ordering bytes_cmp(std::string_view a, std::string_view b) {
  int c = a.compare(b);  // char_traits<char>::compare is unsigned (memcmp) for std::string_view
  return c <=> 0;
}

std::size_t mix(std::size_t seed, std::size_t h) {
  return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

}  // namespace sql_value_detail

std::string_view sql_type_name(SqlType t) noexcept {
  return sql_value_detail::kTypeNames[static_cast<std::size_t>(t) % kSqlTypeCount];
}
std::string_view sql_type_label(SqlType t) noexcept {
  return sql_value_detail::kTypeLabels[static_cast<std::size_t>(t) % kSqlTypeCount];
}
std::optional<SqlType> sql_type_from_name(std::string_view name) noexcept {
  for (int i = 0; i < kSqlTypeCount; ++i) {
    if (sql_value_detail::kTypeNames[i] == name) return static_cast<SqlType>(i);
  }
  return std::nullopt;
}

std::string_view sql_value_type_label(const SqlValue& v) noexcept {
  return sql_value_detail::kValueLabels[static_cast<std::size_t>(v.kind())];
}
std::string_view sql_value_kind_name(SqlValueKind k) noexcept {
  return sql_value_detail::kKindNames[static_cast<std::size_t>(k) % 13];
}

base::Result<SqlValue> sql_decimal_make(Int128 mantissa, std::uint32_t scale) {
  if (scale > kSqlDecimalMaxScale) {
    return base::fail(base::EngineError::invalid_request(
        fmt::format("DECIMAL scale {} exceeds the maximum of {}", scale, kSqlDecimalMaxScale)));
  }
  return SqlValue::from_decimal(mantissa, static_cast<std::uint8_t>(scale));
}

base::Result<SqlValue> sql_double_validate(double x) {
  if (std::isnan(x)) {
    return base::fail(base::EngineError::invalid_request(
        "DOUBLE cannot hold NaN: it has no position in any ordering, so it cannot be compared, sorted or indexed"));
  }
  if (std::isinf(x)) {
    return base::fail(
        base::EngineError::invalid_request(fmt::format("DOUBLE cannot hold {}infinity", x < 0 ? "negative " : "")));
  }
  return SqlValue::from_finite_double(x);
}

std::string sql_value_display(const SqlValue& v) {
  switch (v.kind()) {
    case SqlValueKind::Int:
      return std::to_string(v.as_int());
    case SqlValueKind::Double:
      return sql_double_to_string(v.as_double());
    case SqlValueKind::Decimal:
      return sql_decimal_to_string(v.as_decimal());
    case SqlValueKind::Uuid:
      return sql_uuid_to_string(v.as_uuid());
    case SqlValueKind::Date:
      return sql_date_to_string(v.as_date());
    case SqlValueKind::Time:
      return sql_time_to_string(v.as_time());
    case SqlValueKind::Timestamp:
      return sql_timestamp_to_string(v.as_timestamp(), false);
    case SqlValueKind::TimestampTz:
      return sql_timestamp_to_string(v.as_timestamptz(), true);
    case SqlValueKind::Json:
      return v.as_json();
    case SqlValueKind::Blob:
      return sql_blob_to_hex(v.as_blob());
    case SqlValueKind::Text:
      return v.as_text();
    case SqlValueKind::Bool:
      return v.as_bool() ? "true" : "false";
    case SqlValueKind::Null:
      return "NULL";
  }
  return {};
}

std::partial_ordering sql_value_partial_cmp(const SqlValue& a, const SqlValue& b) {
  using sql_value_detail::bytes_cmp;
  if (a.kind() != b.kind() || a.is_null()) return std::partial_ordering::unordered;
  switch (a.kind()) {
    case SqlValueKind::Int:
      return a.as_int() <=> b.as_int();
    case SqlValueKind::Double:
      return a.as_double() <=> b.as_double();
    case SqlValueKind::Decimal:
      return sql_decimal_cmp(a.as_decimal(), b.as_decimal());
    case SqlValueKind::Uuid:
      return a.as_uuid() <=> b.as_uuid();
    case SqlValueKind::Date:
      return a.as_date() <=> b.as_date();
    case SqlValueKind::Time:
      return a.as_time() <=> b.as_time();
    case SqlValueKind::Timestamp:
      return a.as_timestamp() <=> b.as_timestamp();
    case SqlValueKind::TimestampTz:
      return a.as_timestamptz() <=> b.as_timestamptz();
    case SqlValueKind::Json:
      return bytes_cmp(a.as_json(), b.as_json());
    case SqlValueKind::Blob:
      return bytes_cmp(std::string_view(reinterpret_cast<const char*>(a.as_blob().data()), a.as_blob().size()),
                       std::string_view(reinterpret_cast<const char*>(b.as_blob().data()), b.as_blob().size()));
    case SqlValueKind::Text:
      return bytes_cmp(a.as_text(), b.as_text());
    case SqlValueKind::Bool:
      return a.as_bool() <=> b.as_bool();
    case SqlValueKind::Null:
      break;
  }
  return std::partial_ordering::unordered;
}

bool sql_value_group_equal(const SqlValue& a, const SqlValue& b) {
  if (a.kind() != b.kind()) return false;
  if (a.is_null()) return true;
  return sql_value_partial_cmp(a, b) == std::partial_ordering::equivalent;
}

std::size_t sql_value_hash(const SqlValue& v) {
  using sql_value_detail::mix;
  std::size_t seed = static_cast<std::size_t>(v.kind()) * 0x100000001b3ULL;
  switch (v.kind()) {
    case SqlValueKind::Int:
      return mix(seed, std::hash<std::int64_t>{}(v.as_int()));
    case SqlValueKind::Double:
      return mix(seed, std::hash<double>{}(v.as_double() == 0.0 ? 0.0 : v.as_double()));
    case SqlValueKind::Decimal: {
      // Equal numbers of different scales hash alike: hash the normalised form.
      SqlDecimal n = sql_decimal_normalize(v.as_decimal());
      auto u = static_cast<UInt128>(n.mantissa);
      seed = mix(seed, std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(u)));
      seed = mix(seed, std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(u >> 64)));
      return mix(seed, n.scale);
    }
    case SqlValueKind::Uuid:
      return mix(seed, std::hash<std::string_view>{}(
                           std::string_view(reinterpret_cast<const char*>(v.as_uuid().data()), v.as_uuid().size())));
    case SqlValueKind::Date:
      return mix(seed, std::hash<std::int64_t>{}(v.as_date()));
    case SqlValueKind::Time:
      return mix(seed, std::hash<std::int64_t>{}(v.as_time()));
    case SqlValueKind::Timestamp:
      return mix(seed, std::hash<std::int64_t>{}(v.as_timestamp()));
    case SqlValueKind::TimestampTz:
      return mix(seed, std::hash<std::int64_t>{}(v.as_timestamptz()));
    case SqlValueKind::Json:
      return mix(seed, std::hash<std::string_view>{}(v.as_json()));
    case SqlValueKind::Blob:
      return mix(seed, std::hash<std::string_view>{}(
                           std::string_view(reinterpret_cast<const char*>(v.as_blob().data()), v.as_blob().size())));
    case SqlValueKind::Text:
      return mix(seed, std::hash<std::string_view>{}(v.as_text()));
    case SqlValueKind::Bool:
      return mix(seed, v.as_bool() ? 1 : 2);
    case SqlValueKind::Null:
      return seed;
  }
  return seed;
}

}  // namespace quorvyn::sql
