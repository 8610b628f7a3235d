#include <gtest/gtest.h>

#include <random>

#include "sql/storage/key_codec.h"
#include "sql/storage/key_v1.h"

namespace quorvyn::sql {
namespace {

std::string hex(std::string_view b) {
  std::string out;
  for (unsigned char c : b) out += fmt::format("{:02X} ", c);
  if (!out.empty()) out.pop_back();
  return out;
}

std::string bytes(std::initializer_list<int> v) {
  std::string out;
  for (int b : v) out += static_cast<char>(b);
  return out;
}

std::string v2(const SqlValue& v) {
  auto k = sql_key_value_encode(v);
  EXPECT_TRUE(k.has_value()) << sql_value_display(v);
  return k ? *k : std::string();
}

std::string v2_error(std::string_view key) {
  auto r = sql_key_value_decode(key);
  if (r) return "";
  EXPECT_EQ(r.error().kind(), base::EngineError::Kind::InvalidRequest);
  return r.error().message();
}

TEST(SqlKeyCodecTest, DocumentedV2Bytes) {
  EXPECT_EQ(hex(v2(SqlValue::from_int(1))), "02 80 00 00 00 00 00 00 01");
  EXPECT_EQ(hex(v2(SqlValue::from_int(-1))), "02 7F FF FF FF FF FF FF FF");
  EXPECT_EQ(hex(v2(SqlValue::from_int(0))), "02 80 00 00 00 00 00 00 00");
  EXPECT_EQ(hex(v2(SqlValue::from_finite_double(1.0))), "04 BF F0 00 00 00 00 00 00");
  EXPECT_EQ(hex(v2(SqlValue::from_finite_double(-1.0))), "04 40 0F FF FF FF FF FF FF");
  EXPECT_EQ(hex(v2(SqlValue::from_finite_double(0.0))), "04 80 00 00 00 00 00 00 00");
  EXPECT_EQ(hex(v2(SqlValue::from_decimal(15, 1))), "05 80 00 00 00 00 00 00 00 14 D1 12 0D 7B 16 00 00");
  EXPECT_EQ(v2(SqlValue::from_decimal(150, 2)), v2(SqlValue::from_decimal(15, 1)));
  EXPECT_EQ(hex(v2(SqlValue::from_decimal(-15, 1))), "05 7F FF FF FF FF FF FF FF EB 2E ED F2 84 EA 00 00");
  EXPECT_EQ(*sql_key_value_decode(v2(SqlValue::from_decimal(150, 2))), SqlValue::from_decimal(15, 1));
  EXPECT_EQ(*sql_key_value_decode(v2(SqlValue::from_decimal(0, 5))), SqlValue::from_decimal(0, 0));
  EXPECT_EQ(hex(v2(SqlValue::from_text("ab"))), "03 61 62 00 00");
  EXPECT_EQ(hex(v2(SqlValue::from_text(""))), "03 00 00");
  EXPECT_EQ(hex(v2(SqlValue::from_text(std::string("a\0b", 3)))), "03 61 00 FF 62 00 00");
  EXPECT_EQ(hex(v2(SqlValue::from_date(0))), "07 80 00 00 00");
  EXPECT_EQ(hex(v2(SqlValue::from_date(-1))), "07 7F FF FF FF");
  EXPECT_EQ(hex(v2(SqlValue::from_bool(true))), "01 01");
  EXPECT_EQ(*sql_key_value_decode(v2(SqlValue::from_finite_double(0.0))), SqlValue::from_finite_double(0.0));

  auto ok_big = sql_decimal_parse("170141183460469231731");
  auto too_big = sql_decimal_parse("170141183460469231732");
  EXPECT_TRUE(sql_key_value_encode(SqlValue::from_decimal(*ok_big)).has_value());
  auto refused = sql_key_value_encode(SqlValue::from_decimal(*too_big));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(
      refused.error().message(),
      "DECIMAL 170141183460469231732 is too large to be a key: a key is rescaled to 18 decimal places so that two "
      "spellings of one number produce one key, and that does not fit in 128 bits");
  EXPECT_EQ(sql_key_value_encode(SqlValue::null()).error().message(),
            "NULL has no key encoding: it cannot be a primary key and is not indexed");
  for (bool flag : {true, false}) {
    EXPECT_EQ(sql_index_key_encode(flag, SqlValue::null()), std::nullopt);
    EXPECT_EQ(sql_index_key_encode(flag, SqlValue::from_decimal(*too_big)), std::nullopt);
    EXPECT_FALSE(sql_index_key_encode_checked(flag, SqlValue::from_decimal(*too_big)).has_value());
  }
}

TEST(SqlKeyCodecTest, MalformedV2Keys) {
  struct Case {
    std::string key;
    const char* detail;
  } cases[] = {
      {"", "empty"},
      {bytes({0x0D}), "unknown type tag 0x0d"},
      {bytes({0x00}), "unknown type tag 0x00"},
      {bytes({0x01, 0x02}), "BOOL body must be exactly one byte, 0x00 or 0x01"},
      {bytes({0x01}), "BOOL body must be exactly one byte, 0x00 or 0x01"},
      {bytes({0x02, 1, 2}), "INT body must be exactly 8 bytes"},
      {bytes({0x04, 1}), "DOUBLE body must be exactly 8 bytes"},
      {bytes({0x04, 0xFF, 0xF0, 0, 0, 0, 0, 0, 0}), "DOUBLE body decodes to NaN or infinity"},
      {bytes({0x04, 0xFF, 0xF8, 0, 0, 0, 0, 0, 0}), "DOUBLE body decodes to NaN or infinity"},
      {bytes({0x05, 1}), "DECIMAL body must be exactly 16 bytes"},
      {bytes({0x06, 1}), "UUID body must be exactly 16 bytes"},
      {bytes({0x07, 1}), "DATE body must be exactly 4 bytes"},
      {bytes({0x09, 1}), "temporal body must be exactly 8 bytes"},
      {bytes({0x03, 0x61, 0x62, 0x00}), "TEXT is unterminated"},
      {bytes({0x03, 0x61, 0x00, 0x00, 0x62}), "trailing bytes after the TEXT terminator"},
      {bytes({0x03, 0x00, 0x01, 0x00, 0x00}), "0x00 in TEXT must be followed by 0x00 or 0xFF"},
      {bytes({0x03, 0xC3, 0x28, 0x00, 0x00}), "TEXT is not valid UTF-8"},
      {bytes({0x0C, 0x00, 0x01, 0x00, 0x00}), "0x00 in a byte string must be followed by 0x00 or 0xFF"},
      {bytes({0x0C, 0x61}), "value is unterminated"},
      {bytes({0x0B, 0x00, 0x00, 0x01}), "trailing bytes after the terminator"},
      {bytes({0x0B, 0xFF, 0x00, 0x00}), "JSON is not valid UTF-8"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(v2_error(c.key), fmt::format("malformed key encoding: {}", c.detail)) << hex(c.key);
  }
}

// Random values of every kind; small domains so that equal values occur.
SqlValue random_value(std::mt19937_64& rng, SqlValueKind kind) {
  auto pick = [&](std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
  };
  auto random_bytes = [&] {
    std::string s;
    const auto n = pick(0, 4);
    for (int i = 0; i < n; ++i)
      s += static_cast<char>(
          "\x00\x01"
          "a\xFF"[pick(0, 3)]);
    return s;
  };
  switch (kind) {
    case SqlValueKind::Int:
      return SqlValue::from_int(pick(0, 3) == 0 ? static_cast<std::int64_t>(rng()) : pick(-3, 3));
    case SqlValueKind::Double: {
      const double specials[] = {0.0, -0.0, 1.0, -1.0, 1e-300, -1e-300, 1e300, -1e300, 0.5, -0.5};
      if (pick(0, 1) == 0) return SqlValue::from_finite_double(specials[pick(0, 9)]);
      return SqlValue::from_finite_double(
          std::ldexp(static_cast<double>(pick(-1000, 1000)), static_cast<int>(pick(-60, 60))));
    }
    case SqlValueKind::Decimal:
      return SqlValue::from_decimal(static_cast<Int128>(pick(-2000, 2000)) * (pick(0, 1) ? 1 : 1'000'000'000'000LL),
                                    static_cast<std::uint8_t>(pick(0, 18)));
    case SqlValueKind::Uuid: {
      SqlUuid u{};
      for (auto& b : u) b = static_cast<std::uint8_t>(pick(0, 1) ? 0 : pick(0, 255));
      return SqlValue::from_uuid(u);
    }
    case SqlValueKind::Date:
      return SqlValue::from_date(
          static_cast<std::int32_t>(pick(0, 1) ? pick(-3, 3) : static_cast<std::int32_t>(rng())));
    case SqlValueKind::Time:
      return SqlValue::from_time(pick(0, kSqlMicrosPerDay - 1));
    case SqlValueKind::Timestamp:
      return SqlValue::from_timestamp(pick(-5, 5));
    case SqlValueKind::TimestampTz:
      return SqlValue::from_timestamptz(static_cast<std::int64_t>(rng()));
    case SqlValueKind::Json:
      return SqlValue::from_json_text(random_bytes() == "" ? "{}" : "[" + std::to_string(pick(0, 20)) + "]");
    case SqlValueKind::Blob: {
      auto s = random_bytes();
      return SqlValue::from_blob(SqlBytes(s.begin(), s.end()));
    }
    case SqlValueKind::Text: {
      auto s = random_bytes();
      for (auto& c : s) {
        if (static_cast<unsigned char>(c) == 0xFF) c = 'z';
      }
      return SqlValue::from_text(s);
    }
    case SqlValueKind::Bool:
      return SqlValue::from_bool(pick(0, 1) == 1);
    case SqlValueKind::Null:
      break;
  }
  return SqlValue::null();
}

TEST(SqlKeyCodecTest, V2ByteOrderEqualsValueOrder) {
  std::mt19937_64 rng(20261217);
  // Tag order of the keys across kinds.
  const SqlValueKind tag_order[] = {SqlValueKind::Bool,        SqlValueKind::Int,     SqlValueKind::Text,
                                    SqlValueKind::Double,      SqlValueKind::Decimal, SqlValueKind::Uuid,
                                    SqlValueKind::Date,        SqlValueKind::Time,    SqlValueKind::Timestamp,
                                    SqlValueKind::TimestampTz, SqlValueKind::Json,    SqlValueKind::Blob};
  auto rank = [&](SqlValueKind k) {
    for (int i = 0; i < 12; ++i) {
      if (tag_order[i] == k) return i;
    }
    return -1;
  };
  for (int iter = 0; iter < 20000; ++iter) {
    const auto ka = tag_order[iter % 12];
    const auto kb = (iter % 7 == 0) ? tag_order[(iter / 7) % 12] : ka;
    SqlValue a = random_value(rng, ka), b = random_value(rng, kb);
    const std::string ea = v2(a), eb = v2(b);
    const auto byte_order = ea <=> eb;
    if (ka == kb) {
      const auto value_order = sql_value_partial_cmp(a, b);
      ASSERT_EQ(byte_order == 0, value_order == 0) << sql_value_display(a) << " vs " << sql_value_display(b);
      ASSERT_EQ(byte_order < 0, value_order < 0) << sql_value_display(a) << " vs " << sql_value_display(b);
      // Keys are self-delimiting: a suffix never changes the order of different values.
      if (byte_order != 0) {
        ASSERT_EQ((ea + '\0' + "zz") <=> (eb + '\0'), byte_order);
      }
    } else {
      ASSERT_EQ(byte_order < 0, rank(ka) < rank(kb));
    }
    auto back = sql_key_value_decode(ea);
    ASSERT_TRUE(back.has_value()) << hex(ea);
    ASSERT_EQ(sql_value_partial_cmp(*back, a), std::partial_ordering::equivalent) << sql_value_display(a);
  }
}

TEST(SqlKeyCodecTest, RowAddress) {
  auto k = sql_row_address("db", "orders", bytes({0x02, 0x80}));
  EXPECT_EQ(k.database, "db");
  EXPECT_EQ(k.model, storage::DataModel::SqlRow);
  EXPECT_EQ(k.ns, "sql:orders");
  EXPECT_EQ(k.key, bytes({0x02, 0x80}));
}

TEST(SqlKeyV1Test, TextsAndRoundTrip) {
  EXPECT_EQ(*sql_key_encode_v1(SqlValue::from_int(-5)), "int:-5");
  EXPECT_EQ(*sql_key_decode_v1("int:+7"), SqlValue::from_int(7));
  EXPECT_EQ(*sql_key_encode_v1(SqlValue::from_finite_double(1.0)), "dbl:bff0000000000000");
  EXPECT_EQ(*sql_key_encode_v1(SqlValue::from_finite_double(-1.0)), "dbl:400fffffffffffff");
  EXPECT_EQ(*sql_key_encode_v1(SqlValue::from_finite_double(2.5)), "dbl:c004000000000000");
  EXPECT_EQ(*sql_key_encode_v1(SqlValue::from_finite_double(-0.0)), "dbl:8000000000000000");
  EXPECT_EQ(*sql_key_decode_v1("dbl:BFF0000000000000"), SqlValue::from_finite_double(1.0));
  EXPECT_EQ(*sql_key_decode_v1("dbl:+bff0000000000000"), SqlValue::from_finite_double(1.0));
  EXPECT_EQ(*sql_key_encode_v1(SqlValue::from_decimal(150, 2)), "dec:15e1");
  EXPECT_EQ(*sql_key_encode_v1(SqlValue::from_decimal(0, 3)), "dec:0e0");
  EXPECT_EQ(*sql_key_encode_v1(SqlValue::from_decimal(100, 0)), "dec:100e0");
  EXPECT_EQ(*sql_key_decode_v1("dec:15e1"), SqlValue::from_decimal(15, 1));
  EXPECT_EQ(*sql_key_encode_v1(SqlValue::from_date(0)), "date:0");
  EXPECT_EQ(*sql_key_encode_v1(SqlValue::from_blob({0x0A, 0xFF})), "blob:0x0aff");
  EXPECT_EQ(*sql_key_encode_v1(SqlValue::from_blob({})), "blob:0x");
  EXPECT_EQ(*sql_key_encode_v1(SqlValue::from_text("")), "txt:");
  EXPECT_LT(*sql_key_encode_v1(SqlValue::from_int(10)), *sql_key_encode_v1(SqlValue::from_int(9)));
  EXPECT_LT(*sql_key_encode_v1(SqlValue::from_finite_double(-1.0)),
            *sql_key_encode_v1(SqlValue::from_finite_double(0.0)));
  EXPECT_LT(*sql_key_encode_v1(SqlValue::from_finite_double(0.0)),
            *sql_key_encode_v1(SqlValue::from_finite_double(1.0)));
  EXPECT_EQ(sql_value_key_text(SqlValue::null()), std::nullopt);
  EXPECT_EQ(sql_value_key_text(SqlValue::from_decimal(15, 1)), sql_value_key_text(SqlValue::from_decimal(150, 2)));
  EXPECT_EQ(sql_key_encode_v1(SqlValue::null()).error().message(), "primary key cannot be NULL");

  std::mt19937_64 rng(7);
  for (int i = 0; i < 2000; ++i) {
    SqlValue v = random_value(rng, static_cast<SqlValueKind>(i % 12));
    auto text = sql_key_encode_v1(v);
    ASSERT_TRUE(text.has_value());
    auto back = sql_key_decode_v1(*text);
    ASSERT_TRUE(back.has_value()) << *text << ": " << back.error().message();
    EXPECT_EQ(sql_value_partial_cmp(*back, v), std::partial_ordering::equivalent) << *text;
  }
}

TEST(SqlKeyV1Test, MalformedV1Keys) {
  struct Case {
    std::string key;
    std::string detail;
  } cases[] = {
      {"int:", "`` is not an integer"},
      {"int:-", "`-` is not an integer"},
      {"bool:yes", "`yes` is not a boolean"},
      {"dbl:fff0000000000000", "`fff0000000000000` decodes to NaN or infinity"},
      {"dbl:xyz", "`xyz` is not a DOUBLE key"},
      {"dec:15", "`15` is not a DECIMAL key"},
      {"dec:15e256", "`15e256` is not a DECIMAL key"},
      {"uid:nope", "`nope` is not a UUID"},
      {"date:99999999999", "`99999999999` is not a day count"},
      {"ts:1.5", "`1.5` is not a microsecond count"},
      {"blob:0xabc", "`0xabc` is not hex"},
      {bytes({0xC3, 0x28}), "not valid UTF-8: [c3, 28]"},
      {"zzzzzzzzzzzzzzzzzzzzzzzzzzzzzz", "unknown type prefix in `zzzzzzzzzzzzzzzzzzzzzzzz`"},
      {"zzzzzzzzzzzzzzzzzzzzzzz\xC3\xA9zzz", "unknown type prefix in `zzzzzzzzzzzzzzzzzzzzzzz`"},
  };
  for (const auto& c : cases) {
    auto r = sql_key_decode_v1(c.key);
    ASSERT_FALSE(r.has_value()) << c.key;
    EXPECT_EQ(r.error().kind(), base::EngineError::Kind::Storage);
    EXPECT_EQ(r.error().message(), "cannot decode a V1 SQL key: " + c.detail);
  }
}

}  // namespace
}  // namespace quorvyn::sql
