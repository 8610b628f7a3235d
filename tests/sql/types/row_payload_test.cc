#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "sql/types/row_payload.h"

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

TableSchema schema_of(std::vector<std::pair<std::string, SqlType>> cols, std::optional<std::string> pk = {}) {
  TableSchema s;
  s.table = "t";
  for (auto& [n, t] : cols) s.columns.push_back(ColumnSchema{.name = n, .sql_type = t});
  s.primary_key = std::move(pk);
  return s;
}

std::string decode_error(const TableSchema& s, std::string_view p) {
  auto r = sql_row_decode(s, p);
  if (r) return "";
  EXPECT_EQ(r.error().kind(), base::EngineError::Kind::Storage);
  return r.error().message();
}

TEST(SqlRowPayloadTest, EncodesTheDocumentedBytes) {
  std::vector<SqlValue> row = {SqlValue::from_int(7), SqlValue::from_text("ab"), SqlValue::null()};
  EXPECT_EQ(hex(sql_row_encode(row)), "B1 01 01 07 00 00 00 00 00 00 00 02 02 00 00 00 61 62 00");
  row.push_back(SqlValue::from_bool(true));
  EXPECT_EQ(static_cast<int>(sql_row_encode(row)[1]), 1);
  row.push_back(SqlValue::from_date(3));
  EXPECT_EQ(static_cast<int>(sql_row_encode(row)[1]), 2);
  EXPECT_EQ(hex(sql_row_encode({})), "B1 01");
}

TEST(SqlRowPayloadTest, RoundTripsEveryKind) {
  std::vector<std::pair<std::string, SqlType>> cols;
  std::vector<SqlValue> row = {SqlValue::from_int(-5),
                               SqlValue::from_text("héllo"),
                               SqlValue::from_bool(false),
                               SqlValue::from_finite_double(-2.5),
                               SqlValue::from_decimal(-(static_cast<Int128>(1) << 100), 18),
                               SqlValue::from_uuid({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}),
                               SqlValue::from_date(-3),
                               SqlValue::from_time(86'399'999'999),
                               SqlValue::from_timestamp(-1),
                               SqlValue::from_timestamptz(1),
                               SqlValue::from_json_text(R"({"a":1})"),
                               SqlValue::from_blob({0, 255}),
                               SqlValue::null()};
  const SqlType types[] = {SqlType::SmallInt, SqlType::Text, SqlType::Bool, SqlType::Double,    SqlType::Decimal,
                           SqlType::Uuid,     SqlType::Date, SqlType::Time, SqlType::Timestamp, SqlType::TimestampTz,
                           SqlType::Json,     SqlType::Blob, SqlType::Uuid};
  for (std::size_t i = 0; i < row.size(); ++i) cols.emplace_back(fmt::format("c{}", i), types[i]);
  auto decoded = sql_row_decode(schema_of(cols), sql_row_encode(row));
  ASSERT_TRUE(decoded.has_value()) << decoded.error().message();
  EXPECT_EQ(*decoded, row);
}

TEST(SqlRowPayloadTest, RefusesDamage) {
  auto one_int = schema_of({{"a", SqlType::Int}});
  auto one_text = schema_of({{"a", SqlType::Text}});
  EXPECT_EQ(decode_error(one_int, bytes({0xB1})), "corrupt SQL row: binary header truncated");
  EXPECT_EQ(decode_error(one_int, bytes({0xB1, 0x03})), "corrupt SQL row: unsupported row format version 3");
  EXPECT_EQ(decode_error(one_int, bytes({0xB1, 0x01})), "corrupt SQL row: truncated row: missing field tag");
  EXPECT_TRUE(sql_row_decode(schema_of({}), bytes({0xB1, 0x01}))->empty());
  EXPECT_EQ(decode_error(one_int, bytes({0xB1, 0x01, 0x0D})), "corrupt SQL row: unknown field tag 0x0d");
  EXPECT_EQ(decode_error(one_text, sql_row_encode({SqlValue::from_int(1)})),
            "corrupt SQL row: column type mismatch: stored BIGINT, schema expects TEXT");
  EXPECT_EQ(decode_error(one_text, bytes({0xB1, 0x01, 0x02, 0x05, 0, 0, 0, 'a'})),
            "corrupt SQL row: truncated field payload");
  EXPECT_EQ(decode_error(one_text, bytes({0xB1, 0x01, 0x02, 0x02, 0, 0, 0, 0xC3, 0x28})),
            "corrupt SQL row: text field is not valid UTF-8");
  EXPECT_EQ(decode_error(one_int, sql_row_encode({SqlValue::from_int(1), SqlValue::from_int(2)})),
            "corrupt SQL row: trailing bytes after last column (format/schema drift)");
  auto inf = sql_row_encode({SqlValue::from_finite_double(1.0)});
  const auto inf_bits = std::bit_cast<std::uint64_t>(std::numeric_limits<double>::infinity());
  for (int i = 0; i < 8; ++i) inf[3 + i] = static_cast<char>((inf_bits >> (8 * i)) & 0xFF);
  EXPECT_EQ(decode_error(schema_of({{"d", SqlType::Double}}), inf),
            "corrupt SQL row: DOUBLE field holds NaN or infinity");
  auto neg_zero = sql_row_encode({SqlValue::from_finite_double(1.0)});
  neg_zero.replace(3, 8, bytes({0, 0, 0, 0, 0, 0, 0, 0x80}));
  EXPECT_EQ(*sql_row_decode(schema_of({{"d", SqlType::Double}}), neg_zero),
            std::vector<SqlValue>{SqlValue::from_finite_double(0.0)});
  auto dec_schema = schema_of({{"d", SqlType::Decimal}});
  auto dec = sql_row_encode({SqlValue::from_decimal(1, 18)});
  EXPECT_TRUE(sql_row_decode(dec_schema, dec).has_value());
  dec.back() = 19;
  EXPECT_EQ(decode_error(dec_schema, dec), "corrupt SQL row: DECIMAL field carries an impossible scale");
  auto time_schema = schema_of({{"t", SqlType::Time}});
  for (std::int64_t t : {86'400'000'000LL, -1LL}) {
    EXPECT_EQ(decode_error(time_schema, sql_row_encode({SqlValue::from_time(t)})),
              "corrupt SQL row: TIME field is outside a single day");
  }
  // A version-1 payload holding a DOUBLE field still decodes.
  auto v1 = sql_row_encode({SqlValue::from_finite_double(2.0)});
  v1[1] = 1;
  EXPECT_TRUE(sql_row_decode(schema_of({{"d", SqlType::Double}}), v1).has_value());
}

TEST(SqlRowPayloadTest, FillsColumnsTheRowLacks) {
  auto s = schema_of({{"a", SqlType::Int}, {"id", SqlType::Int}, {"b", SqlType::Text}}, "id");
  const auto payload = sql_row_encode({SqlValue::from_int(1), SqlValue::from_int(2)});
  EXPECT_EQ(sql_row_decode(s, payload)->at(2), SqlValue::null());
  s.columns[2].default_value = SqlValue::from_text("dflt");
  EXPECT_EQ(sql_row_decode(s, payload)->at(2), SqlValue::from_text("dflt"));
  s.absent_fills[2] = SqlValue::from_text("fill");
  EXPECT_EQ(sql_row_decode(s, payload)->at(2), SqlValue::from_text("fill"));
  EXPECT_EQ(decode_error(s, sql_row_encode({SqlValue::from_int(1)})),
            "corrupt SQL row: truncated row: missing field tag");
  auto small = schema_of({{"a", SqlType::SmallInt}});
  EXPECT_EQ(sql_row_decode(small, sql_row_encode({SqlValue::from_int(1 << 20)}))->at(0), SqlValue::from_int(1 << 20));
}

TEST(SqlRowPayloadTest, ReadsJsonObjectRows) {
  auto s = schema_of({{"id", SqlType::Int}, {"name", SqlType::Text}});
  s.absent_fills[1] = SqlValue::from_text("n/a");
  auto row = sql_row_decode(s, R"({"id":1,"zzz":2})");
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(*row, (std::vector<SqlValue>{SqlValue::from_int(1), SqlValue::from_text("n/a")}));
  EXPECT_EQ(*sql_row_decode(s, "[1,2]"), (std::vector<SqlValue>{SqlValue::null(), SqlValue::from_text("n/a")}));
  EXPECT_TRUE(decode_error(s, "").starts_with("corrupt SQL row: payload is neither binary nor JSON: "));
  EXPECT_TRUE(decode_error(s, "{} x").starts_with("corrupt SQL row: payload is neither binary nor JSON: "));
  EXPECT_EQ(sql_row_decode(s, R"({"id":12.5})").error().message(), "corrupt row: expected INT");
}

}  // namespace
}  // namespace quorvyn::sql
