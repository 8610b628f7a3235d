// SqlValue: the one value type of the SQL module (literals, parameters, column
// values, keys, expression results), and SqlType: the declared type of a
// column. The variant index of a value is its stable tag (Int = 0 ... Null =
// 12); the row payload, the key codecs and the label tables rely on it.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"
#include "sql/types/decimal.h"

namespace quorvyn::sql {

// Tags of SqlValue, in their stable order.
enum class SqlValueKind : std::uint8_t {
  Int = 0,
  Double = 1,
  Decimal = 2,
  Uuid = 3,
  Date = 4,
  Time = 5,
  Timestamp = 6,
  TimestampTz = 7,
  Json = 8,
  Blob = 9,
  Text = 10,
  Bool = 11,
  Null = 12,
};

// Declared column type (one-byte code, stable).
enum class SqlType : std::uint8_t {
  SmallInt = 0,
  Int = 1,
  BigInt = 2,
  Double = 3,
  Decimal = 4,
  Uuid = 5,
  Date = 6,
  Time = 7,
  Timestamp = 8,
  TimestampTz = 9,
  Json = 10,
  Blob = 11,
  Text = 12,
  Bool = 13,
};
inline constexpr int kSqlTypeCount = 14;

using SqlUuid = std::array<std::uint8_t, 16>;
using SqlBytes = std::vector<std::uint8_t>;

inline constexpr std::int64_t kSqlMicrosPerDay = 86'400'000'000;

class SqlValue {
 public:
  using Storage = std::variant<std::int64_t,   // Int
                               double,         // Double: finite, never -0.0
                               SqlDecimal,     // Decimal
                               SqlUuid,        // Uuid
                               std::int32_t,   // Date: days since 1970-01-01
                               std::int64_t,   // Time: microseconds since midnight
                               std::int64_t,   // Timestamp: microseconds, zone-less wall clock
                               std::int64_t,   // TimestampTz: microseconds since the epoch, UTC
                               std::string,    // Json: one normalised document as text
                               SqlBytes,       // Blob
                               std::string,    // Text (UTF-8)
                               bool,           // Bool
                               std::monostate  // Null
                               >;

  SqlValue() : v_(std::in_place_index<12>) {}

  static SqlValue null() { return SqlValue(); }
  static SqlValue from_int(std::int64_t v) { return SqlValue(Storage(std::in_place_index<0>, v)); }
  // Precondition: x is finite (use sql_double_validate for unchecked doubles).
  // -0.0 is stored as +0.0.
  static SqlValue from_finite_double(double x) { return SqlValue(Storage(std::in_place_index<1>, x == 0.0 ? 0.0 : x)); }
  // No scale check: JSON records may carry any 8-bit scale; use sql_decimal_make to enforce 0..18.
  static SqlValue from_decimal(Int128 mantissa, std::uint8_t scale) {
    return SqlValue(Storage(std::in_place_index<2>, SqlDecimal{mantissa, scale}));
  }
  static SqlValue from_decimal(SqlDecimal d) { return SqlValue(Storage(std::in_place_index<2>, d)); }
  static SqlValue from_uuid(const SqlUuid& u) { return SqlValue(Storage(std::in_place_index<3>, u)); }
  static SqlValue from_date(std::int32_t days) { return SqlValue(Storage(std::in_place_index<4>, days)); }
  static SqlValue from_time(std::int64_t micros) { return SqlValue(Storage(std::in_place_index<5>, micros)); }
  static SqlValue from_timestamp(std::int64_t micros) { return SqlValue(Storage(std::in_place_index<6>, micros)); }
  static SqlValue from_timestamptz(std::int64_t micros) { return SqlValue(Storage(std::in_place_index<7>, micros)); }
  // The text is taken as already normalised (sql_json_text_parse normalises).
  static SqlValue from_json_text(std::string text) {
    return SqlValue(Storage(std::in_place_index<8>, std::move(text)));
  }
  static SqlValue from_blob(SqlBytes bytes) { return SqlValue(Storage(std::in_place_index<9>, std::move(bytes))); }
  static SqlValue from_text(std::string text) { return SqlValue(Storage(std::in_place_index<10>, std::move(text))); }
  static SqlValue from_bool(bool b) { return SqlValue(Storage(std::in_place_index<11>, b)); }

  SqlValueKind kind() const noexcept { return static_cast<SqlValueKind>(v_.index()); }
  bool is(SqlValueKind k) const noexcept { return kind() == k; }
  bool is_null() const noexcept { return v_.index() == 12; }

  // Accessors; calling one for another kind is a programming error (throws std::bad_variant_access).
  std::int64_t as_int() const { return std::get<0>(v_); }
  double as_double() const { return std::get<1>(v_); }
  const SqlDecimal& as_decimal() const { return std::get<2>(v_); }
  const SqlUuid& as_uuid() const { return std::get<3>(v_); }
  std::int32_t as_date() const { return std::get<4>(v_); }
  std::int64_t as_time() const { return std::get<5>(v_); }
  std::int64_t as_timestamp() const { return std::get<6>(v_); }
  std::int64_t as_timestamptz() const { return std::get<7>(v_); }
  const std::string& as_json() const { return std::get<8>(v_); }
  const SqlBytes& as_blob() const { return std::get<9>(v_); }
  const std::string& as_text() const { return std::get<10>(v_); }
  std::string& mutable_text() { return std::get<10>(v_); }
  bool as_bool() const { return std::get<11>(v_); }

  const Storage& storage() const noexcept { return v_; }

  // Structural equality (same kind, same payload; 1.5 and 1.50 differ here).
  // Use sql_value_partial_cmp for SQL comparison and sql_value_group_equal for grouping.
  bool operator==(const SqlValue&) const = default;

 private:
  explicit SqlValue(Storage v) : v_(std::move(v)) {}
  Storage v_;
};

// Lower-case name of a type ("smallint" ... "bool").
std::string_view sql_type_name(SqlType t) noexcept;
// Upper-case label of a type ("SMALLINT" ... "BOOL").
std::string_view sql_type_label(SqlType t) noexcept;
// The type of a lower-case name, matched exactly.
std::optional<SqlType> sql_type_from_name(std::string_view name) noexcept;

// Label of a value by its tag ("INT", "DOUBLE", ... "NULL").
std::string_view sql_value_type_label(const SqlValue& v) noexcept;
std::string_view sql_value_kind_name(SqlValueKind k) noexcept;  // "Int", "Double", ... "Null"

// DECIMAL constructor enforcing scale <= 18.
base::Result<SqlValue> sql_decimal_make(Int128 mantissa, std::uint32_t scale);
// DOUBLE constructor: refuses NaN and infinities, turns -0.0 into +0.0.
base::Result<SqlValue> sql_double_validate(double x);

// Display text: never quoted (NULL shows as NULL, a blob as 0x..., a
// TIMESTAMPTZ in UTC with a trailing Z).
std::string sql_value_display(const SqlValue& v);

// Order of two values of the same kind; unordered across kinds and whenever
// either side is NULL.
std::partial_ordering sql_value_partial_cmp(const SqlValue& a, const SqlValue& b);

// Equality and hash for join and group keys: values of one kind that compare
// equal (1.5 and 1.50) are equal and hash alike; NULL equals NULL here.
bool sql_value_group_equal(const SqlValue& a, const SqlValue& b);
std::size_t sql_value_hash(const SqlValue& v);

}  // namespace quorvyn::sql
