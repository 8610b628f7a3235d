#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sql/types/decimal.h"
#include "sql/types/double_text.h"
#include "sql/types/sql_value.h"

namespace quorvyn::sql {
namespace {

TEST(SqlDecimalTest, ParsesTextsExactly) {
  struct Case {
    const char* text;
    long long mantissa;
    int scale;
  } cases[] = {{"12.340", 12340, 3}, {".5", 5, 1},    {"5.", 5, 0},    {"1e3", 1000, 0}, {"1.5e1", 15, 0},
               {"1.25e-2", 125, 4},  {"-0.00", 0, 2}, {"  +7 ", 7, 0}, {"1e-18", 1, 18}, {"-12.5", -125, 1}};
  for (const auto& c : cases) {
    auto d = sql_decimal_parse(c.text);
    ASSERT_TRUE(d.has_value()) << c.text;
    EXPECT_EQ(d->mantissa, static_cast<Int128>(c.mantissa)) << c.text;
    EXPECT_EQ(d->scale, c.scale) << c.text;
  }
}

TEST(SqlDecimalTest, RefusesWithExactMessages) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"1e-19", "DECIMAL `1e-19` would need a scale of at least 19; the maximum scale is 18"},
      {"0.1234567890123456789",
       "DECIMAL `0.1234567890123456789` would need a scale of at least 19; the maximum scale is 18"},
      {"0e-20", "DECIMAL `0e-20` would need a scale of at least 20; the maximum scale is 18"},
      {"1e-99999999999999999999",
       "DECIMAL `1e-99999999999999999999` would need a scale of at least 1000001; the maximum scale is 18"},
      {"0e50", "DECIMAL `0e50` has too many digits for exact storage"},
      {"1e39", "DECIMAL `1e39` has too many digits for exact storage"},
      {"170141183460469231731687303715884105728",
       "DECIMAL `170141183460469231731687303715884105728` has too many digits for exact storage"},
      {"1,5", "invalid DECIMAL `1,5`"},
      {"1.2.3", "invalid DECIMAL `1.2.3`"},
      {"e5", "invalid DECIMAL `e5`"},
      {"1e", "invalid DECIMAL `1e`"},
      {"-", "invalid DECIMAL `-`"},
      {"   ", "invalid DECIMAL ``"},
  };
  for (const auto& c : cases) {
    auto d = sql_decimal_parse(c.text);
    ASSERT_FALSE(d.has_value()) << c.text;
    EXPECT_EQ(d.error().kind(), base::EngineError::Kind::InvalidRequest);
    EXPECT_EQ(d.error().message(), c.message);
  }
  auto max = sql_decimal_parse("170141183460469231731687303715884105727");
  ASSERT_TRUE(max.has_value());
  EXPECT_EQ(sql_int128_to_string(max->mantissa), "170141183460469231731687303715884105727");
}

TEST(SqlDecimalTest, WritesPlainText) {
  EXPECT_EQ(sql_decimal_to_string(0, 2), "0.00");
  EXPECT_EQ(sql_decimal_to_string(-5, 3), "-0.005");
  EXPECT_EQ(sql_decimal_to_string(12345, 2), "123.45");
  EXPECT_EQ(sql_decimal_to_string(42, 0), "42");
  Int128 min = -(static_cast<Int128>(~static_cast<UInt128>(0) >> 1)) - 1;
  EXPECT_EQ(sql_decimal_to_string(min, 0), "-170141183460469231731687303715884105728");
}

TEST(SqlDecimalTest, RescalesOnlyExactly) {
  EXPECT_EQ(sql_decimal_rescale(150, 2, 1), std::optional<Int128>(15));
  EXPECT_EQ(sql_decimal_rescale(155, 2, 1), std::nullopt);
  EXPECT_EQ(sql_decimal_rescale(1, 0, 18), sql_pow10_i128(18));
  EXPECT_EQ(sql_decimal_rescale(0, 0, 60), std::nullopt);
}

TEST(SqlDecimalTest, ComparesNumericallyAcrossScales) {
  EXPECT_EQ(sql_decimal_cmp({15, 1}, {150, 2}), std::strong_ordering::equal);
  EXPECT_EQ(sql_decimal_cmp({-1, 0}, {5, 18}), std::strong_ordering::less);
  Int128 big = *sql_int128_parse("170141183460469231731687303715884105727");
  // Rescaling overflows; the order must still be numeric.
  EXPECT_EQ(sql_decimal_cmp({big, 0}, {1, 18}), std::strong_ordering::greater);
  EXPECT_EQ(sql_decimal_cmp({-big, 0}, {-1, 18}), std::strong_ordering::less);
  EXPECT_EQ(sql_decimal_cmp({big, 0}, {big, 1}), std::strong_ordering::greater);
  EXPECT_EQ(sql_decimal_cmp({big, 2}, {big / 10 + 1, 1}), std::strong_ordering::less);
}

TEST(SqlDecimalTest, MakeEnforcesScale) {
  EXPECT_TRUE(sql_decimal_make(1, 18).has_value());
  auto bad = sql_decimal_make(1, 19);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message(), "DECIMAL scale 19 exceeds the maximum of 18");
}

TEST(SqlDoubleTest, TextForm) {
  struct Case {
    double x;
    const char* text;
  } cases[] = {{1.0, "1.0"},
               {0.5, "0.5"},
               {0.0001, "0.0001"},
               {123456.789, "123456.789"},
               {1234567890123456.0, "1234567890123456.0"},
               {1e16, "1e16"},
               {1.5e-7, "1.5e-7"},
               {1e-5, "1e-5"},
               {-2.5e300, "-2.5e300"},
               {0.0, "0.0"},
               {-3.25, "-3.25"},
               {0.1, "0.1"},
               {100.0, "100.0"}};
  for (const auto& c : cases) EXPECT_EQ(sql_double_to_string(c.x), c.text);
}

TEST(SqlDoubleTest, ParseAndValidate) {
  EXPECT_EQ(*sql_parse_double(" 1.5 "), 1.5);
  EXPECT_EQ(*sql_parse_double("-2e3"), -2000.0);
  EXPECT_EQ(*sql_parse_double(".5"), 0.5);
  EXPECT_EQ(*sql_parse_double("1e-400"), 0.0);
  EXPECT_TRUE(std::signbit(*sql_parse_double("-0")));
  for (const char* t : {"inf", "NaN", "1e400", "-Infinity"}) {
    auto r = sql_parse_double(t);
    ASSERT_FALSE(r.has_value()) << t;
    EXPECT_EQ(r.error().message(), fmt::format("invalid DOUBLE `{}`: this engine stores neither NaN nor infinity", t));
  }
  for (const char* t : {"abc", "1.2.3", "1e", "", "."}) {
    auto r = sql_parse_double(t);
    ASSERT_FALSE(r.has_value()) << t;
    EXPECT_EQ(r.error().message(), fmt::format("invalid DOUBLE `{}`", t));
  }
  auto nz = sql_double_validate(-0.0);
  ASSERT_TRUE(nz.has_value());
  EXPECT_EQ(sql_value_display(*nz), "0.0");
  EXPECT_EQ(sql_double_validate(std::nan("")).error().message(),
            "DOUBLE cannot hold NaN: it has no position in any ordering, so it cannot be compared, sorted or indexed");
  EXPECT_EQ(sql_double_validate(-std::numeric_limits<double>::infinity()).error().message(),
            "DOUBLE cannot hold negative infinity");
  EXPECT_EQ(sql_double_validate(std::numeric_limits<double>::infinity()).error().message(),
            "DOUBLE cannot hold infinity");
}

}  // namespace
}  // namespace quorvyn::sql
