#include <gtest/gtest.h>

#include "sql/types/coerce.h"
#include "sql/types/double_text.h"

namespace quorvyn::sql {
namespace {

SqlValue dec(long long m, int s) { return SqlValue::from_decimal(m, static_cast<std::uint8_t>(s)); }
SqlValue dbl(double x) { return SqlValue::from_finite_double(x); }
SqlValue txt(const char* t) { return SqlValue::from_text(t); }

TEST(SqlCoerceTest, ConversionTable) {
  struct Case {
    SqlValue in;
    SqlType to;
    std::optional<SqlValue> out;  // none: refused with `message`
    const char* message;
  };
  const Int128 ten19 = *sql_pow10_i128(19);
  std::vector<Case> cases = {
      {SqlValue::from_int(32767), SqlType::SmallInt, SqlValue::from_int(32767), ""},
      {SqlValue::from_int(-32769), SqlType::SmallInt, std::nullopt,
       "-32769 is outside the range of SMALLINT (-32768 to 32767)"},
      {SqlValue::from_int(INT64_MAX), SqlType::Int, SqlValue::from_int(INT64_MAX), ""},
      {SqlValue::from_int(3), SqlType::Double, dbl(3.0), ""},
      {SqlValue::from_int(-3), SqlType::Decimal, dec(-3, 0), ""},
      {SqlValue::from_int(1), SqlType::Text, std::nullopt, "expected TEXT, got INT"},
      {SqlValue::from_int(1), SqlType::Bool, std::nullopt, "expected BOOL, got INT"},
      {dbl(2.0), SqlType::Int, SqlValue::from_int(2), ""},
      {dbl(2.5), SqlType::Int, std::nullopt, "2.5 is not a whole number in range, so it cannot be stored in INT"},
      {dbl(9.21e18), SqlType::BigInt, std::nullopt,
       "9.21e18 is not a whole number in range, so it cannot be stored in BIGINT"},
      {dbl(40000.0), SqlType::SmallInt, std::nullopt, "40000 is outside the range of SMALLINT (-32768 to 32767)"},
      {dbl(1e-19), SqlType::Decimal, std::nullopt,
       "DECIMAL `1e-19` would need a scale of at least 19; the maximum scale is 18"},
      {dbl(0.1), SqlType::Decimal, dec(1, 1), ""},
      {dbl(1e16), SqlType::Decimal, SqlValue::from_decimal(*sql_pow10_i128(16), 0), ""},
      {dec(200, 2), SqlType::Int, SqlValue::from_int(2), ""},
      {dec(250, 2), SqlType::Int, std::nullopt, "2.50 is not a whole number, so it cannot be stored in INT"},
      {SqlValue::from_decimal(ten19, 0), SqlType::BigInt, std::nullopt,
       "10000000000000000000 is outside the range of BIGINT"},
      {dec(40000, 0), SqlType::SmallInt, std::nullopt, "40000 is outside the range of SMALLINT (-32768 to 32767)"},
      {dec(15, 1), SqlType::Double, dbl(1.5), ""},
      {dec(15, 1), SqlType::Decimal, dec(15, 1), ""},
      {SqlValue::from_decimal(1, 19), SqlType::Decimal, std::nullopt, "DECIMAL scale 19 exceeds the maximum of 18"},
      {txt("42"), SqlType::Int, std::nullopt, "expected INT, got TEXT"},
      {txt("1.5"), SqlType::Double, std::nullopt, "expected DOUBLE, got TEXT"},
      {txt("true"), SqlType::Bool, std::nullopt, "expected BOOL, got TEXT"},
      {txt("12.50"), SqlType::Decimal, dec(1250, 2), ""},
      {txt("2024-02-30"), SqlType::Date, std::nullopt, "invalid DATE `2024-02-30`: 2024-02 has 29 days, got day 30"},
      {txt("1970-01-02"), SqlType::Date, SqlValue::from_date(1), ""},
      {txt("00:00:01"), SqlType::Time, SqlValue::from_time(1'000'000), ""},
      {txt("1970-01-01T00:00:01+00:00"), SqlType::TimestampTz, SqlValue::from_timestamptz(1'000'000), ""},
      {txt("1970-01-01 00:00:01"), SqlType::Timestamp, SqlValue::from_timestamp(1'000'000), ""},
      {txt(R"({"b":1,"a":2,"a":3})"), SqlType::Json, SqlValue::from_json_text(R"({"a":3,"b":1})"), ""},
      {txt("0xff"), SqlType::Blob, SqlValue::from_blob({0xff}), ""},
      {txt("x"), SqlType::Text, txt("x"), ""},
      {SqlValue::from_timestamp(1), SqlType::TimestampTz, std::nullopt, "expected TIMESTAMPTZ, got TIMESTAMP"},
      {SqlValue::from_timestamptz(1), SqlType::Timestamp, std::nullopt, "expected TIMESTAMP, got TIMESTAMPTZ"},
      {SqlValue::from_date(1), SqlType::Timestamp, std::nullopt, "expected TIMESTAMP, got DATE"},
      {SqlValue::from_bool(true), SqlType::Int, std::nullopt, "expected INT, got BOOL"},
      {SqlValue::from_bool(true), SqlType::Bool, SqlValue::from_bool(true), ""},
  };
  for (int t = 0; t < kSqlTypeCount; ++t) {
    cases.push_back({SqlValue::null(), static_cast<SqlType>(t), SqlValue::null(), ""});
  }
  for (auto& c : cases) {
    const std::string what = fmt::format("{} -> {}", sql_value_display(c.in), sql_type_label(c.to));
    auto r = sql_value_coerce(c.in, c.to);
    if (c.out) {
      ASSERT_TRUE(r.has_value()) << what << ": " << r.error().message();
      EXPECT_EQ(*r, *c.out) << what;
    } else {
      ASSERT_FALSE(r.has_value()) << what;
      EXPECT_EQ(r.error().kind(), base::EngineError::Kind::InvalidRequest) << what;
      EXPECT_EQ(r.error().message(), c.message) << what;
    }
  }
}

TEST(SqlCoerceTest, JsonRowFields) {
  using J = nlohmann::json;
  EXPECT_EQ(*sql_value_from_json_field(J(12), SqlType::SmallInt), SqlValue::from_int(12));
  EXPECT_EQ(*sql_value_from_json_field(J(100000), SqlType::SmallInt), SqlValue::from_int(100000));
  EXPECT_EQ(*sql_value_from_json_field(J(-0.0), SqlType::Double), dbl(0.0));
  EXPECT_EQ(*sql_value_from_json_field(J("1.50"), SqlType::Decimal), dec(150, 2));
  EXPECT_EQ(*sql_value_from_json_field(J("1970-01-02"), SqlType::Date), SqlValue::from_date(1));
  EXPECT_EQ(*sql_value_from_json_field(J(nullptr), SqlType::Uuid), SqlValue::null());
  struct Bad {
    J field;
    SqlType type;
    const char* message;
  } bad[] = {{J(12.5), SqlType::Int, "corrupt row: expected INT"},
             {J(12), SqlType::Decimal, "corrupt row: expected DECIMAL"},
             {J(9223372036854775808ULL), SqlType::BigInt, "corrupt row: expected BIGINT"},
             {J("x"), SqlType::Decimal, "corrupt row: expected DECIMAL"},
             {J::object(), SqlType::Json, "corrupt row: expected JSON"},
             {J("2023-02-29"), SqlType::Date, "corrupt row: expected DATE"},
             {J(1), SqlType::Text, "corrupt row: expected TEXT"}};
  for (const auto& b : bad) {
    auto r = sql_value_from_json_field(b.field, b.type);
    ASSERT_FALSE(r.has_value()) << b.message;
    EXPECT_EQ(r.error().kind(), base::EngineError::Kind::Storage);
    EXPECT_EQ(r.error().message(), b.message);
  }
}

}  // namespace
}  // namespace quorvyn::sql
