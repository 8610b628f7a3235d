#include <gtest/gtest.h>

#include "sql/types/json_doc.h"
#include "sql/types/sql_value.h"
#include "sql/types/temporal.h"
#include "sql/types/uuid_blob.h"

namespace quorvyn::sql {
namespace {

std::string err_of(const base::Result<std::int32_t>& r) { return r ? "" : r.error().message(); }
std::string err_of(const base::Result<std::int64_t>& r) { return r ? "" : r.error().message(); }

TEST(SqlTemporalTest, DatesReadAndRefuse) {
  EXPECT_TRUE(sql_date_parse("2024-02-29").has_value());
  EXPECT_TRUE(sql_date_parse("2000-02-29").has_value());
  EXPECT_EQ(sql_date_parse("1970-01-01").value(), 0);
  EXPECT_EQ(sql_date_to_string(*sql_date_parse(" 12345-06-07 ")), "12345-06-07");
  EXPECT_EQ(sql_date_to_string(*sql_date_parse("-0001-12-31")), "-0001-12-31");
  EXPECT_EQ(sql_date_to_string(0), "1970-01-01");
  EXPECT_EQ(sql_date_to_string(-1), "1969-12-31");
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"2023-02-29", "invalid DATE `2023-02-29`: 2023-02 has 28 days, got day 29"},
      {"1900-02-29", "invalid DATE `1900-02-29`: 1900-02 has 28 days, got day 29"},
      {"2024-04-31", "invalid DATE `2024-04-31`: 2024-04 has 30 days, got day 31"},
      {"2024-01-00", "invalid DATE `2024-01-00`: 2024-01 has 31 days, got day 0"},
      {"2024-13-01", "invalid DATE `2024-13-01`: month 13 is not 1-12"},
      {"2024-1-05", "invalid DATE `2024-1-05`: expected YYYY-MM-DD"},
      {"24-01-05", "invalid DATE `24-01-05`: expected YYYY-MM-DD"},
      {"99999999-01-01", "date `99999999-01-01` is outside the representable range"},
      {"9223372036854775807-01-01", "date `9223372036854775807-01-01` is outside the representable range"},
  };
  for (const auto& c : cases) EXPECT_EQ(err_of(sql_date_parse(c.text)), c.message) << c.text;
}

TEST(SqlTemporalTest, TimesReadAndRefuse) {
  EXPECT_EQ(sql_time_parse("12:30").value(), 45'000'000'000);
  EXPECT_EQ(sql_time_parse("7:5:3").value(), ((7 * 60 + 5) * 60 + 3) * 1'000'000LL);
  EXPECT_EQ(sql_time_parse("23:59:59.999999").value(), 86'399'999'999);
  EXPECT_EQ(sql_time_parse("10:30.5").value(), (10 * 3600 + 30 * 60) * 1'000'000LL + 500'000);
  EXPECT_EQ(sql_time_to_string(*sql_time_parse("12:30:00.5")), "12:30:00.500000");
  EXPECT_EQ(sql_time_to_string(*sql_time_parse("12:30")), "12:30:00");
  for (const char* t : {"24:00", "12:60", "-1:00"}) {
    EXPECT_EQ(err_of(sql_time_parse(t)), fmt::format("invalid TIME `{}`: hour 0-23, minute 0-59, second 0-59", t));
  }
  for (const char* t : {"12:30:00.1234567", "12:30:00."}) {
    EXPECT_EQ(err_of(sql_time_parse(t)),
              fmt::format("invalid TIME `{}`: the fraction must be 1-6 digits (microsecond resolution)", t));
  }
  EXPECT_EQ(err_of(sql_time_parse("12")), "invalid TIME `12`: expected HH:MM[:SS[.ffffff]]");
  EXPECT_EQ(err_of(sql_time_parse("a:b")), "invalid TIME `a:b`: expected HH:MM[:SS[.ffffff]]");
}

TEST(SqlTemporalTest, Timestamps) {
  for (const char* t : {"2024-01-05T10:30:00+02:00", "2024-01-05 10:30:00+0200", "2024-01-05T08:30:00z"}) {
    auto ts = sql_timestamp_parse(t, true);
    ASSERT_TRUE(ts.has_value()) << t;
    EXPECT_EQ(sql_value_display(SqlValue::from_timestamptz(*ts)), "2024-01-05T08:30:00Z") << t;
  }
  EXPECT_EQ(err_of(sql_timestamp_parse("2024-01-05T10:30:00+02", true)), "invalid UTC offset `+02`: expected ±HH:MM");
  EXPECT_EQ(err_of(sql_timestamp_parse("2024-01-05T10:30:00+24:00", true)), "invalid UTC offset `+24:00`");
  EXPECT_EQ(err_of(sql_timestamp_parse("2024-01-05T10:30:00+02:00", false)),
            "`2024-01-05T10:30:00+02:00` carries a UTC offset, but this column is TIMESTAMP (no time zone). Use "
            "TIMESTAMPTZ to store an instant");
  EXPECT_EQ(err_of(sql_timestamp_parse("2024-01-05T10:30:00Z", false)),
            "`2024-01-05T10:30:00Z` carries a UTC designator, but this column is TIMESTAMP (no time zone). Use "
            "TIMESTAMPTZ to store an instant");
  const std::int64_t midnight = static_cast<std::int64_t>(*sql_date_parse("2024-01-05")) * kSqlMicrosPerDay;
  EXPECT_EQ(sql_timestamp_parse("2024-01-05", false).value(), midnight);
  EXPECT_EQ(sql_timestamp_parse("2024-01-05T", false).value(), midnight);
  EXPECT_EQ(sql_timestamp_to_string(-1, false), "1969-12-31T23:59:59.999999");
  EXPECT_EQ(sql_value_display(SqlValue::from_timestamp(0)), "1970-01-01T00:00:00");
  EXPECT_EQ(err_of(sql_timestamp_parse("2024-02-30 10:00", false)),
            "invalid DATE `2024-02-30`: 2024-02 has 29 days, got day 30");
}

TEST(SqlUuidBlobJsonTest, UuidForms) {
  auto a = sql_uuid_parse("550E8400-E29B-41D4-A716-446655440000");
  auto b = sql_uuid_parse("550e8400-e29b-41d4-a716-446655440000");
  auto c = sql_uuid_parse(" 550e8400e29b41d4a716446655440000 ");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(*a, *c);
  EXPECT_EQ(sql_uuid_to_string(*a), "550e8400-e29b-41d4-a716-446655440000");
  for (const char* t : {"550e8400-e29b-41d4-a716446655440000", "-550e8400e29b41d4a716446655440000"}) {
    EXPECT_EQ(sql_uuid_parse(t).error().message(),
              fmt::format("invalid UUID `{}`: hyphenated form must be 8-4-4-4-12", t));
  }
  for (const char* t : {"{550e8400-e29b-41d4-a716-446655440000}", "550e8400e29b41d4a71644665544000",
                        "550e8400e29b41d4a7164466554400000"}) {
    EXPECT_EQ(sql_uuid_parse(t).error().message(),
              fmt::format("invalid UUID `{}`: expected 32 hex digits, optionally hyphenated", t));
  }
}

TEST(SqlUuidBlobJsonTest, BlobForms) {
  for (const char* t : {"0xDEADbeef", "\\xdeadbeef", "deadbeef"}) {
    auto b = sql_blob_parse(t);
    ASSERT_TRUE(b.has_value()) << t;
    EXPECT_EQ(sql_blob_to_hex(*b), "0xdeadbeef");
  }
  EXPECT_TRUE(sql_blob_parse("0x")->empty());
  EXPECT_TRUE(sql_blob_parse("")->empty());
  EXPECT_EQ(sql_value_display(SqlValue::from_blob({})), "0x");
  for (const char* t : {"0xabc", "0xzz"}) {
    EXPECT_EQ(sql_blob_parse(t).error().message(),
              fmt::format("invalid BLOB `{}`: expected an even number of hex digits, optionally 0x-prefixed", t));
  }
}

TEST(SqlUuidBlobJsonTest, JsonIsNormalised) {
  EXPECT_EQ(sql_json_text_parse(R"({"b":1,"a":2,"a":3})").value(), R"({"a":3,"b":1})");
  EXPECT_EQ(sql_json_text_parse(" {\n \"z\" : [1.50, 1e2, -3],\t\"y\":\"\\u00e9\"} ").value(),
            "{\"y\":\"\xC3\xA9\",\"z\":[1.5,100.0,-3]}");
  for (const char* t : {"{} {}", "\"abc", "[1,]"}) {
    auto r = sql_json_text_parse(t);
    ASSERT_FALSE(r.has_value()) << t;
    EXPECT_TRUE(r.error().message().starts_with("invalid JSON: ")) << r.error().message();
    EXPECT_NE(r.error().message().find(" at line 1 column "), std::string::npos) << r.error().message();
  }
  EXPECT_TRUE(sql_json_text_parse(std::string(128, '[') + std::string(128, ']')).has_value());
  EXPECT_FALSE(sql_json_text_parse(std::string(129, '[') + std::string(129, ']')).has_value());
}

}  // namespace
}  // namespace quorvyn::sql
