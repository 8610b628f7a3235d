#include "sql/types/sql_value_json.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fs.h"
#include "test_util/temp_dir.h"

namespace quorvyn::sql {
namespace {

Int128 int128_min() { return static_cast<Int128>(static_cast<unsigned __int128>(1) << 127); }

std::string write_one(const SqlValue& v) {
  std::string out;
  sql_value_serialize_json(v, out);
  return out;
}

TEST(SqlValueJsonTest, WritesEveryVariantAndReadsItBack) {
  SqlUuid u{};
  for (int i = 0; i < 16; ++i) u[i] = static_cast<std::uint8_t>(i * 17);
  struct Case {
    SqlValue v;
    std::string json;
  };
  const std::vector<Case> cases = {
      {SqlValue::from_int(-7), R"({"Int":-7})"},
      {SqlValue::from_finite_double(0.25), R"({"Double":0.25})"},
      {SqlValue::from_decimal(15, 1), R"({"Decimal":["15",1]})"},
      {SqlValue::from_decimal(150, 2), R"({"Decimal":["150",2]})"},
      {SqlValue::from_decimal(int128_min(), 0), R"({"Decimal":["-170141183460469231731687303715884105728",0]})"},
      {SqlValue::from_uuid(u), R"({"Uuid":[0,17,34,51,68,85,102,119,136,153,170,187,204,221,238,255]})"},
      {SqlValue::from_date(-1), R"({"Date":-1})"},
      {SqlValue::from_time(1), R"({"Time":1})"},
      {SqlValue::from_timestamp(2), R"({"Timestamp":2})"},
      {SqlValue::from_timestamptz(3), R"({"TimestampTz":3})"},
      {SqlValue::from_json_text(R"({"a":1})"), R"({"Json":"{\"a\":1}"})"},
      {SqlValue::from_blob({}), R"({"Blob":[]})"},
      {SqlValue::from_blob({1, 255}), R"({"Blob":[1,255]})"},
      {SqlValue::from_text("h\"i"), R"({"Text":"h\"i"})"},
      {SqlValue::from_bool(true), R"({"Bool":true})"},
      {SqlValue::null(), R"("Null")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(write_one(c.v), c.json);
    auto back = sql_value_deserialize_str(c.json);
    ASSERT_TRUE(back.has_value()) << c.json << ": " << back.error().message();
    EXPECT_EQ(write_one(*back), c.json);
    std::vector<std::uint8_t> bytes(c.json.begin(), c.json.end());
    auto from_bytes = sql_value_deserialize(bytes);
    ASSERT_TRUE(from_bytes.has_value()) << c.json;
    EXPECT_EQ(write_one(*from_bytes), c.json);
  }
}

TEST(SqlValueJsonTest, AcceptsTheLenientForms) {
  struct Case {
    std::string in;
    std::string canonical;
  };
  const std::vector<Case> cases = {
      {R"( { "Int" : 5 } )", R"({"Int":5})"},
      {R"({"Null":null})", R"("Null")"},
      {R"({"Double":3})", R"({"Double":3.0})"},
      {R"({"Decimal":["+42",200]})", R"({"Decimal":["42",200]})"},
      {R"({"Json":"not json"})", R"({"Json":"not json"})"},
      {R"({"Date":-2147483648})", R"({"Date":-2147483648})"},
  };
  for (const auto& c : cases) {
    auto v = sql_value_deserialize_str(c.in);
    ASSERT_TRUE(v.has_value()) << c.in << ": " << v.error().message();
    EXPECT_EQ(write_one(*v), c.canonical);
  }
}

TEST(SqlValueJsonTest, RefusesBadForms) {
  const std::string kVariants =
      "one of `Int`, `Double`, `Decimal`, `Uuid`, `Date`, `Time`, `Timestamp`, `TimestampTz`, `Json`, `Blob`, `Text`, "
      "`Bool`, `Null`";
  struct Case {
    std::string in;
    std::string message_prefix;
  };
  const std::vector<Case> cases = {
      {R"("Int")", "invalid type: unit variant, expected newtype variant"},
      {R"({"int":1})", "unknown variant `int`, expected " + kVariants},
      {R"("Nil")", "unknown variant `Nil`, expected " + kVariants},
      {R"({"Int":1,"Bool":true})", "expected value"},
      {R"([1])", "expected value"},
      {R"({"Int":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"Int":1.5})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"Date":2147483648})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"Decimal":[15,1]})", "invalid type: integer `15`, expected a string"},
      {R"({"Decimal":["",1]})", "cannot parse integer from empty string"},
      {R"({"Decimal":["1x",1]})", "invalid digit found in string"},
      {R"({"Decimal":["-",1]})", "invalid digit found in string"},
      {R"({"Decimal":["170141183460469231731687303715884105728",0]})", "number too large to fit in target type"},
      {R"({"Decimal":["-170141183460469231731687303715884105729",0]})", "number too small to fit in target type"},
      {R"({"Decimal":["1"]})", "invalid length 1, expected tuple variant SqlValue::Decimal with 2 elements"},
      {R"({"Decimal":["1",2,3]})", "trailing characters"},
      {R"({"Decimal":["1",256]})", "invalid value: integer `256`, expected u8"},
      {R"({"Uuid":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})", "invalid length 15, expected an array of length 16"},
      {R"({"Uuid":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]})", "invalid length 17, expected an array of length 16"},
      {R"({"Uuid":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,256]})", "invalid value: integer `256`, expected u8"},
      {R"({"Uuid":"x"})", "invalid type: string \"x\", expected a sequence"},
      {R"({"Blob":[-1]})", "invalid value: integer `-1`, expected u8"},
      {R"({"Bool":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"Null":1})", "invalid type: integer `1`, expected unit"},
      {R"({"Int":1} x)", "trailing characters"},
      {R"({"Int":)", "EOF while parsing a value"},
  };
  for (const auto& c : cases) {
    auto v = sql_value_deserialize_str(c.in);
    ASSERT_FALSE(v.has_value()) << c.in;
    EXPECT_EQ(v.error().message().substr(0, c.message_prefix.size()), c.message_prefix) << c.in;
  }
  const std::vector<std::uint8_t> bad_utf8 = {'{', '"', 'T', 'e', 'x', 't', '"', ':', '"', 0xff, '"', '}'};
  EXPECT_FALSE(sql_value_deserialize(bad_utf8).has_value());
}

TEST(SqlValueJsonTest, DoublesUseTheStoredLayout) {
  struct Case {
    double x;
    std::string text;
  };
  const std::vector<Case> cases = {
      {0.0, "0.0"},
      {1.0, "1.0"},
      {123.25, "123.25"},
      {0.00001, "0.00001"},
      {0.000001, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {1e16, "1e+16"},
      {1e15, "1000000000000000.0"},
      {1e308, "1e+308"},
      {-2.5, "-2.5"},
      {1.25e17, "1.25e+17"},
      {-0.0, "-0.0"},
      {0.1, "0.1"},
      {5e-324, "5e-324"},
      {123456789.125, "123456789.125"},
  };
  for (const auto& c : cases) {
    std::string out;
    sql_json_write_double(c.x, out);
    EXPECT_EQ(out, c.text);
    auto back = sql_value_deserialize_str(R"({"Double":)" + out + "}");
    ASSERT_TRUE(back) << out;
    EXPECT_EQ(back->as_double(), c.x) << out;
  }
  EXPECT_EQ(write_one(SqlValue::from_finite_double(1e16)), R"({"Double":1e+16})");
  EXPECT_EQ(sql_value_deserialize_str(R"({"Double":1e16})").value(), SqlValue::from_finite_double(1e16));
  EXPECT_EQ(sql_value_deserialize_str(R"({"Double":1})").value(), SqlValue::from_finite_double(1.0));
}

TEST(SqlValueJsonTest, ErrorsCarryTheirPosition) {
  auto wide = sql_value_deserialize_str("{\n  \"Decimal\": [\"1234567890123456789012345678901234567890\", 0]}");
  ASSERT_FALSE(wide);
  EXPECT_EQ(wide.error().kind(), base::EngineError::Kind::Serde);
  EXPECT_EQ(wide.error().message(), "number too large to fit in target type at line 2 column 56");
}

TEST(SqlValueJsonTest, ListsPredicatesAndTypeFields) {
  const std::vector<SqlValue> values = {SqlValue::from_int(1), SqlValue::null(), SqlValue::from_text("a")};
  std::string out;
  sql_values_write_json_array(values, out);
  EXPECT_EQ(out, R"([{"Int":1},"Null",{"Text":"a"}])");
  out.clear();
  sql_values_write_json_array({}, out);
  EXPECT_EQ(out, "[]");

  const std::vector<SqlIndexPredicate> preds = {{"age", CompareOp::Gte, SqlValue::from_int(18)},
                                                {"name", CompareOp::IsNotNull, SqlValue::null()}};
  out.clear();
  sql_index_predicates_write_json(preds, out);
  EXPECT_EQ(out, R"([["age","Gte",{"Int":18}],["name","IsNotNull","Null"]])");
  base::JsonText reader(out, base::JsonInput::Text);
  auto back = sql_index_predicate_list_deserialize(reader);
  ASSERT_TRUE(back.has_value()) << back.error().message();
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[0].column, "age");
  EXPECT_EQ((*back)[0].op, CompareOp::Gte);
  EXPECT_EQ((*back)[1].op, CompareOp::IsNotNull);
  struct Bad {
    std::string in;
    std::string message;
  };
  const std::vector<Bad> bad = {
      {R"([["a","Between","Null"]])",
       "unknown variant `Between`, expected one of `Eq`, `Neq`, `Lt`, `Lte`, `Gt`, "
       "`Gte`, `Like`, `IsNull`, `IsNotNull`, `ILike`, `Regex`, `RegexCi`"},
      {R"([["a","Eq"]])", "invalid length 2, expected a tuple of size 3"},
      {R"([["a","eq","Null"]])", "unknown variant `eq`"},
      {R"([["a",{"IsNull":null},"Null"],["b","Eq",{"Int":1},2]])", "trailing characters"},
      {"null", "invalid type: unit value, expected a sequence"},
  };
  for (const auto& b : bad) {
    base::JsonText r(b.in, base::JsonInput::Text);
    auto got = sql_index_predicate_list_deserialize(r);
    ASSERT_FALSE(got.has_value()) << b.in;
    EXPECT_TRUE(got.error().message().starts_with(b.message)) << got.error().message();
  }

  out.clear();
  sql_type_serialize_field("sql_type", SqlType::TimestampTz, out);
  EXPECT_EQ(out, R"("sql_type":"timestamptz")");
}

TEST(SqlValueJsonTest, ReadsTypes) {
  for (int i = 0; i < kSqlTypeCount; ++i) {
    const auto t = static_cast<SqlType>(i);
    const std::string plain = fmt::format("\"{}\"", sql_type_name(t));
    base::JsonText r1(plain, base::JsonInput::Text);
    auto a = sql_type_deserialize(r1);
    ASSERT_TRUE(a.has_value()) << plain;
    EXPECT_EQ(*a, t);
    const std::string unit = fmt::format(R"({{ "{}" : null }})", sql_type_name(t));
    base::JsonText r2(unit, base::JsonInput::Text);
    auto b = sql_type_deserialize(r2);
    ASSERT_TRUE(b.has_value()) << unit << ": " << b.error().message();
    EXPECT_EQ(*b, t);
  }
  const std::string names =
      "one of `smallint`, `int`, `bigint`, `double`, `decimal`, `uuid`, `date`, `time`, `timestamp`, `timestamptz`, "
      "`json`, `blob`, `text`, `bool`";
  struct Case {
    std::string in;
    std::string message_prefix;
  };
  const std::vector<Case> cases = {
      {R"("INT")", "unknown variant `INT`, expected " + names},
      {R"({"varchar":null})", "unknown variant `varchar`, expected " + names},
      {R"({"int":1})", "invalid type: integer `1`, expected unit"},
      {R"(3)", "expected value"},
      {R"({})", "expected value"},
  };
  for (const auto& c : cases) {
    base::JsonText r(c.in, base::JsonInput::Text);
    auto t = sql_type_deserialize(r);
    ASSERT_FALSE(t.has_value()) << c.in;
    EXPECT_EQ(t.error().message().substr(0, c.message_prefix.size()), c.message_prefix) << c.in;
  }
}

TEST(SqlValueJsonTest, SpillRowsAreTheArrayForm) {
  test_util::TempDir dir;
  const auto path = dir.path() / "rows";
  platform::BufferedFileWriter w(platform::File::open(path, platform::File::Mode::CreateTruncate).value());
  const std::vector<SqlValue> row{SqlValue::from_int(7), SqlValue::from_text("a\"b"), SqlValue::null()};
  ASSERT_TRUE(sql_value_serialize_spill(row, w).has_value());
  ASSERT_TRUE(sql_value_serialize_spill(std::vector<SqlValue>{}, w).has_value());
  ASSERT_TRUE(w.flush().has_value());
  std::string expected;
  sql_values_write_json_array(row, expected);
  expected += "[]";
  EXPECT_EQ(*platform::read_file(path), expected);
  EXPECT_EQ(expected, R"([{"Int":7},{"Text":"a\"b"},"Null"][])");
}

}  // namespace
}  // namespace quorvyn::sql
