#include "sql/types/coerce.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "sql/types/double_text.h"
#include "sql/types/json_doc.h"
#include "sql/types/temporal.h"
#include "sql/types/uuid_blob.h"

namespace quorvyn::sql {
namespace coerce_detail {

base::EngineError refuse(std::string m) { return base::EngineError::invalid_request(std::move(m)); }

base::Result<SqlValue> mismatch(SqlType type, const SqlValue& v) {
  return base::fail(refuse(fmt::format("expected {}, got {}", sql_type_label(type), sql_value_type_label(v))));
}

bool is_integer_type(SqlType t) { return t == SqlType::SmallInt || t == SqlType::Int || t == SqlType::BigInt; }

// The Int row of the table: SMALLINT is range-checked, INT and BIGINT take any 64-bit value.
base::Result<SqlValue> int_to_integer_type(std::int64_t n, SqlType type) {
  if (type == SqlType::SmallInt && (n < -32768 || n > 32767)) {
    return base::fail(
        refuse(fmt::format("{} is outside the range of {} ({} to {})", n, sql_type_label(type), -32768, 32767)));
  }
  return SqlValue::from_int(n);
}

base::Result<SqlValue> from_text(const std::string& t, SqlType type) {
  switch (type) {
    case SqlType::Decimal: {
      auto d = sql_decimal_parse(t);
      if (!d) return base::fail(d.error());
      return sql_decimal_make(d->mantissa, d->scale);
    }
    case SqlType::Uuid: {
      auto u = sql_uuid_parse(t);
      if (!u) return base::fail(u.error());
      return SqlValue::from_uuid(*u);
    }
    case SqlType::Date: {
      auto d = sql_date_parse(t);
      if (!d) return base::fail(d.error());
      return SqlValue::from_date(*d);
    }
    case SqlType::Time: {
      auto v = sql_time_parse(t);
      if (!v) return base::fail(v.error());
      return SqlValue::from_time(*v);
    }
    case SqlType::Timestamp:
    case SqlType::TimestampTz: {
      const bool zone = type == SqlType::TimestampTz;
      auto v = sql_timestamp_parse(t, zone);
      if (!v) return base::fail(v.error());
      return zone ? SqlValue::from_timestamptz(*v) : SqlValue::from_timestamp(*v);
    }
    case SqlType::Json: {
      auto j = sql_json_text_parse(t);
      if (!j) return base::fail(j.error());
      return SqlValue::from_json_text(std::move(*j));
    }
    case SqlType::Blob: {
      auto b = sql_blob_parse(t);
      if (!b) return base::fail(b.error());
      return SqlValue::from_blob(std::move(*b));
    }
    case SqlType::Text:
      return SqlValue::from_text(t);
    default:
      return mismatch(type, SqlValue::from_text(std::string()));
  }
}

base::Result<SqlValue> from_double(double x, SqlType type) {
  if (is_integer_type(type)) {
    if (std::fabs(x) <= 9.2e18 && std::trunc(x) == x) return int_to_integer_type(static_cast<std::int64_t>(x), type);
    return base::fail(refuse(fmt::format("{} is not a whole number in range, so it cannot be stored in {}",
                                         sql_double_to_string(x), sql_type_label(type))));
  }
  if (type == SqlType::Double) return SqlValue::from_finite_double(x);
  if (type == SqlType::Decimal) {
    auto d = sql_decimal_parse(sql_double_to_string(x));
    if (!d) return base::fail(d.error());
    return sql_decimal_make(d->mantissa, d->scale);
  }
  return mismatch(type, SqlValue::from_finite_double(x));
}

base::Result<SqlValue> from_decimal(SqlDecimal d, SqlType type) {
  if (is_integer_type(type)) {
    auto whole = sql_decimal_rescale(d.mantissa, d.scale, 0);
    if (!whole) {
      return base::fail(refuse(fmt::format("{} is not a whole number, so it cannot be stored in {}",
                                           sql_decimal_to_string(d), sql_type_label(type))));
    }
    if (*whole < std::numeric_limits<std::int64_t>::min() || *whole > std::numeric_limits<std::int64_t>::max()) {
      return base::fail(
          refuse(fmt::format("{} is outside the range of {}", sql_decimal_to_string(d), sql_type_label(type))));
    }
    return int_to_integer_type(static_cast<std::int64_t>(*whole), type);
  }
  if (type == SqlType::Double) {
    return sql_double_validate(static_cast<double>(d.mantissa) / std::pow(10.0, static_cast<double>(d.scale)));
  }
  if (type == SqlType::Decimal) return sql_decimal_make(d.mantissa, d.scale);
  return mismatch(type, SqlValue::from_decimal(d));
}

base::EngineError corrupt(SqlType type) {
  return base::EngineError::storage(fmt::format("corrupt row: expected {}", sql_type_label(type)));
}

}  // namespace coerce_detail

base::Result<SqlValue> sql_value_coerce(SqlValue value, SqlType type) {
  using namespace coerce_detail;
  switch (value.kind()) {
    case SqlValueKind::Null:
      return value;
    case SqlValueKind::Int: {
      const std::int64_t n = value.as_int();
      if (is_integer_type(type)) return int_to_integer_type(n, type);
      if (type == SqlType::Double) return sql_double_validate(static_cast<double>(n));
      if (type == SqlType::Decimal) return SqlValue::from_decimal(n, 0);
      return mismatch(type, value);
    }
    case SqlValueKind::Double:
      return from_double(value.as_double(), type);
    case SqlValueKind::Decimal:
      return from_decimal(value.as_decimal(), type);
    case SqlValueKind::Text:
      if (type == SqlType::Text) return value;
      if (is_integer_type(type) || type == SqlType::Double || type == SqlType::Bool) return mismatch(type, value);
      return from_text(value.as_text(), type);
    case SqlValueKind::Uuid:
      return type == SqlType::Uuid ? base::Result<SqlValue>(std::move(value)) : mismatch(type, value);
    case SqlValueKind::Date:
      return type == SqlType::Date ? base::Result<SqlValue>(std::move(value)) : mismatch(type, value);
    case SqlValueKind::Time:
      return type == SqlType::Time ? base::Result<SqlValue>(std::move(value)) : mismatch(type, value);
    case SqlValueKind::Timestamp:
      return type == SqlType::Timestamp ? base::Result<SqlValue>(std::move(value)) : mismatch(type, value);
    case SqlValueKind::TimestampTz:
      return type == SqlType::TimestampTz ? base::Result<SqlValue>(std::move(value)) : mismatch(type, value);
    case SqlValueKind::Json:
      return type == SqlType::Json ? base::Result<SqlValue>(std::move(value)) : mismatch(type, value);
    case SqlValueKind::Blob:
      return type == SqlType::Blob ? base::Result<SqlValue>(std::move(value)) : mismatch(type, value);
    case SqlValueKind::Bool:
      return type == SqlType::Bool ? base::Result<SqlValue>(std::move(value)) : mismatch(type, value);
  }
  return mismatch(type, value);
}

base::Result<SqlValue> sql_value_from_json_field(const nlohmann::json& field, SqlType type) {
  using namespace coerce_detail;
  if (field.is_null()) return SqlValue::null();
  switch (type) {
    case SqlType::SmallInt:
    case SqlType::Int:
    case SqlType::BigInt:
      if (field.is_number_unsigned()) {
        auto u = field.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
          return SqlValue::from_int(static_cast<std::int64_t>(u));
        }
      } else if (field.is_number_integer()) {
        return SqlValue::from_int(field.get<std::int64_t>());
      }
      return base::fail(corrupt(type));
    case SqlType::Double:
      if (field.is_number_unsigned()) return sql_double_validate(static_cast<double>(field.get<std::uint64_t>()));
      if (field.is_number_integer()) return sql_double_validate(static_cast<double>(field.get<std::int64_t>()));
      if (field.is_number_float()) return sql_double_validate(field.get<double>());
      return base::fail(corrupt(type));
    case SqlType::Decimal: {
      if (!field.is_string()) return base::fail(corrupt(type));
      auto d = sql_decimal_parse(field.get_ref<const std::string&>());
      if (!d) return base::fail(corrupt(type));
      return SqlValue::from_decimal(*d);
    }
    case SqlType::Text:
      if (!field.is_string()) return base::fail(corrupt(type));
      return SqlValue::from_text(field.get<std::string>());
    case SqlType::Bool:
      if (!field.is_boolean()) return base::fail(corrupt(type));
      return SqlValue::from_bool(field.get<bool>());
    default: {
      if (!field.is_string()) return base::fail(corrupt(type));
      auto v = sql_value_coerce(SqlValue::from_text(field.get<std::string>()), type);
      if (!v) return base::fail(corrupt(type));
      return v;
    }
  }
}

}  // namespace quorvyn::sql
