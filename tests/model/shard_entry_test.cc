#include "model/shard_entry.h"

#include <gtest/gtest.h>

#include "model/record_case.h"
#include "model/vector_upsert.h"

namespace quorvyn::model {
namespace {

using testing::check_record_cases;
using testing::read_text_with;
using testing::RecordCase;

base::Result<std::vector<ShardEntry>> entries_from_value(const nlohmann::json& v) {
  return base::read_json_value<std::vector<ShardEntry>>(v);
}
base::Result<std::vector<VectorUpsert>> items_from_value(const nlohmann::json& v) {
  return base::read_json_value<std::vector<VectorUpsert>>(v);
}

const ShardEntry kUsers{"users", {107}, {118}, std::nullopt, 3, false, ""};

TEST(ShardEntryRead, Accepted) {
  const char* same[] = {
      R"([{"namespace":"users","key":[107],"value":[118],"version":3}])",
      R"([["users",[107],[118],null,3]])",
      R"([{"version":3,"shard":7,"value":[118],"key":[107],"namespace":"users","expires_at_ms":null}])",
  };
  for (const char* text : same) {
    SCOPED_TRACE(text);
    auto r = read_text_with(op_shard_entry_list_deserialize, text);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(*r, std::vector<ShardEntry>{kUsers});
    auto v = entries_from_value(*base::parse_json_strict(text));
    ASSERT_TRUE(v) << v.error().message();
    EXPECT_EQ(*v, std::vector<ShardEntry>{kUsers});
  }
  auto full = read_text_with(op_shard_entry_list_deserialize,
                             R"([["users",[107],[118],1000,3,true,"Document"],{"namespace":"n","key":[],)"
                             R"("value":[0,255],"version":18446744073709551615,"expires_at_ms":-5}])");
  ASSERT_TRUE(full) << full.error().message();
  ASSERT_EQ(full->size(), 2u);
  EXPECT_EQ((*full)[0], (ShardEntry{"users", {107}, {118}, 1000, 3, true, "Document"}));
  EXPECT_EQ((*full)[1], (ShardEntry{"n", {}, {0, 255}, -5, 18446744073709551615ull, false, ""}));
  auto empty = read_text_with(op_shard_entry_list_deserialize, " [] ");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(ShardEntryRead, Refused) {
  const std::string k = R"("namespace":"users","key":[107],"value":[118])";
  const std::vector<RecordCase> cases = {
      {R"([["users",[107],[118],3]])", "invalid length 4, expected struct ShardEntry with 7 elements",
       "invalid length 4, expected struct ShardEntry with 7 elements"},
      {R"([[]])", "invalid length 0, expected struct ShardEntry with 7 elements",
       "invalid length 0, expected struct ShardEntry with 7 elements"},
      {R"([["users",[107],[118],1000,3,true,"Document",1]])", "trailing characters",
       "invalid length 8, expected fewer elements in array"},
      {R"([["users",[107],[118],1000,3,true,"Document",]])", "trailing comma", nullptr},
      {"[{" + k + R"(,"version":3,"expires_at_ms":9223372036854775808}])",
       "invalid value: integer `9223372036854775808`, expected i64",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {"[{" + k + R"(,"version":3,"expires_at_ms":1.5}])", "invalid type: floating point `1.5`, expected i64",
       "invalid type: floating point `1.5`, expected i64"},
      {"[{" + k + R"(,"version":-1}])", "invalid value: integer `-1`, expected u64",
       "invalid value: integer `-1`, expected u64"},
      {R"([{"key":[1],"value":[2],"version":1}])", "missing field `namespace`", "missing field `namespace`"},
      {"[{" + k + "}]", "missing field `version`", "missing field `version`"},
      {R"([{"namespace":"a"}])", "missing field `key`", "missing field `key`"},
      {"[{" + k + R"(,"version":3,"model":null}])", "invalid type: unit value, expected a string",
       "invalid type: unit value, expected a string"},
      {"[{" + k + R"(,"version":3,"deleted":null}])", "invalid type: unit value, expected a boolean",
       "invalid type: unit value, expected a boolean"},
      {"[{" + k + R"(,"version":3,"version":4}])", "duplicate field `version`", "<ok>"},
      {R"([{"namespace":"a","key":"k","value":[1],"version":1}])", "invalid type: string \"k\", expected a sequence",
       "invalid type: string \"k\", expected a sequence"},
      {R"([{"namespace":"a","key":[300],"value":[1],"version":1}])", "invalid value: integer `300`, expected u8",
       "invalid value: integer `300`, expected u8"},
      {R"([{"namespace":"a","key":[-1],"value":[1],"version":1}])", "invalid value: integer `-1`, expected u8",
       "invalid value: integer `-1`, expected u8"},
      {R"([{"namespace":"a","key":[1.0],"value":[1],"version":1}])", "invalid type: floating point `1.0`, expected u8",
       "invalid type: floating point `1.0`, expected u8"},
      {"null", "invalid type: unit value, expected a sequence", "invalid type: unit value, expected a sequence"},
      {"{}", "invalid type: map, expected a sequence", "invalid type: map, expected a sequence"},
      {R"(["users"])", "invalid type: string \"users\", expected struct ShardEntry",
       "invalid type: string \"users\", expected struct ShardEntry"},
      {"[", "EOF while parsing a list", nullptr},
  };
  check_record_cases(cases, op_shard_entry_list_deserialize, entries_from_value);
}

TEST(VectorUpsertRead, Accepted) {
  auto r = read_text_with(op_vector_upsert_list_deserialize,
                          R"([{"id":"a","vector":[0.5,2,-3e-1]},["a",[1,2]],)"
                          R"({"id":"b","vector":[],"metadata":{"t":"x","l":[1,[2]]}},["b",[],5],["c",[1],null]])");
  ASSERT_TRUE(r) << r.error().message();
  ASSERT_EQ(r->size(), 5u);
  EXPECT_EQ((*r)[0], (VectorUpsert{"a", {0.5f, 2.0f, -0.3f}, nullptr}));
  EXPECT_EQ((*r)[1], (VectorUpsert{"a", {1.0f, 2.0f}, nullptr}));
  EXPECT_EQ((*r)[2].metadata, nlohmann::json::parse(R"({"t":"x","l":[1,[2]]})"));
  EXPECT_TRUE((*r)[2].vector.empty());
  EXPECT_EQ((*r)[3].metadata, 5);
  EXPECT_TRUE((*r)[4].metadata.is_null());
  // The largest finite 32-bit float and the smallest subnormal still read.
  auto edge = read_text_with(op_vector_upsert_list_deserialize, R"([["e",[3.4028234663852886e38,-1e-45]]])");
  ASSERT_TRUE(edge) << edge.error().message();
  EXPECT_EQ((*edge)[0].vector[0], 3.4028234663852886e38f);
}

TEST(VectorUpsertRead, Refused) {
  const std::vector<RecordCase> cases = {
      {R"([["a"]])", "invalid length 1, expected struct VectorUpsert with 3 elements",
       "invalid length 1, expected struct VectorUpsert with 3 elements"},
      {R"([["a",[1],null,1]])", "trailing characters", "invalid length 4, expected fewer elements in array"},
      {R"([{"vector":[1]}])", "missing field `id`", "missing field `id`"},
      {R"([{"id":"a"}])", "missing field `vector`", "missing field `vector`"},
      {R"([{"id":1,"vector":[1]}])", "invalid type: integer `1`, expected a string",
       "invalid type: integer `1`, expected a string"},
      {R"([{"id":"a","vector":["1"]}])", "invalid type: string \"1\", expected f32",
       "invalid type: string \"1\", expected f32"},
      {R"([{"id":"a","vector":{}}])", "invalid type: map, expected a sequence",
       "invalid type: map, expected a sequence"},
      {R"([{"id":"a","vector":[1e39]}])",
       "invalid value: floating point `1000000000000000000000000000000000000000.0`, expected f32",
       "invalid value: floating point `1000000000000000000000000000000000000000.0`, expected f32"},
      {R"([{"id":"a","vector":[-1e39]}])",
       "invalid value: floating point `-1000000000000000000000000000000000000000.0`, expected f32",
       "invalid value: floating point `-1000000000000000000000000000000000000000.0`, expected f32"},
      {R"([{"id":"a","id":"b","vector":[]}])", "duplicate field `id`", "<ok>"},
      {"7", "invalid type: integer `7`, expected a sequence", "invalid type: integer `7`, expected a sequence"},
      {"[true]", "invalid type: boolean `true`, expected struct VectorUpsert",
       "invalid type: boolean `true`, expected struct VectorUpsert"},
  };
  check_record_cases(cases, op_vector_upsert_list_deserialize, items_from_value);
}

TEST(TextUpsertRead, Forms) {
  auto r = read_text_with(op_text_upsert_deserialize,
                          R"([{"id":"a","text":"hello"},["a","hello"],{"x":[1],"metadata":{"k":[1,{"n":null}]},)"
                          R"("text":"","id":""}])");
  ASSERT_TRUE(r) << r.error().message();
  ASSERT_EQ(r->size(), 3u);
  EXPECT_EQ((*r)[0], (TextUpsert{"a", "hello", nullptr}));
  EXPECT_EQ((*r)[1], (*r)[0]);
  EXPECT_EQ((*r)[2].metadata, nlohmann::json::parse(R"({"k":[1,{"n":null}]})"));
  const std::vector<RecordCase> cases = {
      {"[{}]", "missing field `id`"},
      {R"([{"id":"a"}])", "missing field `text`"},
      {R"([{"id":"a","text":"x","text":"y"}])", "duplicate field `text`"},
      {R"([{"id":"a","text":"x","metadata":null,"metadata":1}])", "duplicate field `metadata`"},
      {R"(["a"])", "invalid type: string \"a\", expected struct TextUpsert"},
      {"[[]]", "invalid length 0, expected struct TextUpsert with 3 elements"},
      {R"([["a"]])", "invalid length 1, expected struct TextUpsert with 3 elements"},
      {R"([["a","b",null,1]])", "trailing characters"},
      {R"({"id":"a"})", "invalid type: map, expected a sequence"},
  };
  testing::check_text_cases(cases, op_text_upsert_deserialize);
}

}  // namespace
}  // namespace quorvyn::model
