#include "model/document_records.h"

#include <gtest/gtest.h>

#include "model/record_case.h"

namespace quorvyn::model {
namespace {

using testing::check_record_cases;
using testing::read_text_with;
using testing::RecordCase;

TEST(SortKeyRead, Forms) {
  for (const char* text : {R"([{"field":"age"}])", R"([["age"]])", R"([{"field":"age","Descending":true}])"}) {
    SCOPED_TRACE(text);
    auto r = read_text_with(op_sort_key_deserialize, text);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(*r, (std::vector<SortKey>{{"age", false, {}}}));
  }
  auto desc = op_sort_key_from_value(*base::parse_json_strict(R"([["age",true,{"numeric":true}],["b",false,[true]]])"));
  ASSERT_TRUE(desc) << desc.error().message();
  EXPECT_EQ(*desc, (std::vector<SortKey>{{"age", true, {false, true}}, {"b", false, {true, false}}}));
  check_record_cases(
      {
          {"[]", "<ok>", "<ok>"},
          {"[[]]", "invalid length 0, expected struct SortKey with 3 elements",
           "invalid length 0, expected struct SortKey with 3 elements"},
          {R"([["a",true,{},1]])", "trailing characters", "invalid length 4, expected fewer elements in array"},
          {R"([{"descending":true}])", "missing field `field`", "missing field `field`"},
          {R"([{"field":"a","descending":null}])", "invalid type: unit value, expected a boolean",
           "invalid type: unit value, expected a boolean"},
          {R"([{"field":"a","collation":null}])", "invalid type: unit value, expected struct Collation",
           "invalid type: unit value, expected struct Collation"},
          {R"([{"field":"a","field":"b"}])", "duplicate field `field`", "<ok>"},
          {R"({"field":"a"})", "invalid type: map, expected a sequence", "invalid type: map, expected a sequence"},
      },
      op_sort_key_deserialize, op_sort_key_from_value);
}

TEST(CollationRead, Value) {
  struct Case {
    const char* text;
    const char* result;
  };
  const Case cases[] = {
      {R"({"numeric":true})", "<ok>"},
      {"[]", "<ok>"},
      {"[true,false,true]", "invalid length 3, expected fewer elements in array"},
      {R"({"numeric":"true"})", "invalid type: string \"true\", expected a boolean"},
      {"1", "invalid type: integer `1`, expected struct Collation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(testing::outcome(op_collation_from_value(*base::parse_json_strict(c.text))), c.result);
  }
  EXPECT_EQ(*op_collation_from_value(*base::parse_json_strict(R"({"numeric":true})")), (Collation{false, true}));
}

TEST(DocumentProjectionRead, Forms) {
  auto none = read_text_with(op_document_projection_deserialize, "null");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  auto removed = read_text_with(op_document_projection_deserialize, R"([["a.b"],false])");
  ASSERT_TRUE(removed) << removed.error().message();
  EXPECT_EQ(**removed, (DocumentProjection{{"a.b"}, false}));
  testing::check_text_cases(
      {
          {R"({"fields":[]})", "missing field `include`"},
          {R"({"include":true})", "missing field `fields`"},
          {R"([["a"]])", "invalid length 1, expected struct DocumentProjection with 2 elements"},
          {R"({"fields":[1],"include":true})", "invalid type: integer `1`, expected a string"},
          {R"({"fields":null,"include":true})", "invalid type: unit value, expected a sequence"},
          {"true", "invalid type: boolean `true`, expected struct DocumentProjection"},
      },
      op_document_projection_deserialize);
}

TEST(GroupAccumulatorRead, Forms) {
  auto r = read_text_with(op_group_accumulator_deserialize_a,
                          R"([{"output":"total","op":{"Sum":"price"}},["n","Count"],["c",{"Count":null}]])");
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(*r, (std::vector<GroupAccumulator>{{"total", {AccumulatorOp::Kind::Sum, "price"}},
                                               {"n", {AccumulatorOp::Kind::Count, ""}},
                                               {"c", {AccumulatorOp::Kind::Count, ""}}}));
  const char* unknown = "unknown variant `sum`, expected one of `Sum`, `Avg`, `Min`, `Max`, `Count`";
  check_record_cases(
      {
          {R"([{"output":"x","op":"Sum"}])", "invalid type: unit variant, expected newtype variant",
           "invalid type: unit variant, expected newtype variant"},
          {R"([{"output":"x","op":{"Count":1}}])", "invalid type: integer `1`, expected unit",
           "invalid type: integer `1`, expected unit"},
          {R"([{"output":"x","op":"sum"}])", unknown, unknown},
          {R"([{"output":"x","op":{"Sum":5}}])", "invalid type: integer `5`, expected a string",
           "invalid type: integer `5`, expected a string"},
          {R"([{"output":"x","op":{"Sum":"a","Max":"b"}}])", "expected value",
           "invalid value: map, expected map with a single key"},
          {R"([{"output":"x","op":null}])", "expected value", "invalid type: unit value, expected string or map"},
          {"[{}]", "missing field `output`", "missing field `output`"},
          {R"([{"output":"x"}])", "missing field `op`", "missing field `op`"},
          // The parsed object visits `op` first; the text meets `output` first.
          {R"([{"output":1,"op":"nope"}])", "invalid type: integer `1`, expected a string",
           "unknown variant `nope`, expected one of `Sum`, `Avg`, `Min`, `Max`, `Count`"},
      },
      op_group_accumulator_deserialize_a, op_group_accumulator_from_value);
}

TEST(ArrayInsertAndPopMapRead, Forms) {
  auto ins = read_text_with(op_array_insert_deserialize,
                            R"({"b":{"at":0,"values":[1,"x",null]},"a":[2,[]],"b":[18446744073709551615,[true]]})");
  ASSERT_TRUE(ins) << ins.error().message();
  ASSERT_EQ(ins->size(), 2u);
  EXPECT_EQ(ins->begin()->first, "a");
  EXPECT_EQ(ins->at("a"), (ArrayInsert{2, {}}));
  EXPECT_EQ(ins->at("b"), (ArrayInsert{18446744073709551615ull, {true}}));
  auto first = op_array_insert_read(*base::parse_json_strict(R"({"p":{"at":0,"values":[1,"x",null]}})"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->at("p").values, (std::vector<nlohmann::json>{1, "x", nullptr}));
  check_record_cases(
      {
          {R"({"p":{"at":-1,"values":[]}})", "invalid value: integer `-1`, expected usize",
           "invalid value: integer `-1`, expected usize"},
          {R"({"p":{"at":1.5,"values":[]}})", "invalid type: floating point `1.5`, expected usize",
           "invalid type: floating point `1.5`, expected usize"},
          {R"({"p":{"at":1,"values":null}})", "invalid type: unit value, expected a sequence",
           "invalid type: unit value, expected a sequence"},
          {R"({"p":[1]})", "invalid length 1, expected struct ArrayInsert with 2 elements",
           "invalid length 1, expected struct ArrayInsert with 2 elements"},
          {"[]", "invalid type: sequence, expected a map", "invalid type: sequence, expected a map"},
      },
      op_array_insert_deserialize, op_array_insert_read);

  auto pop = read_text_with(op_pop_map_deserialize, R"({"x":"first","y":{"last":null}})");
  ASSERT_TRUE(pop) << pop.error().message();
  EXPECT_EQ(*pop, (std::map<std::string, ArrayEnd>{{"x", ArrayEnd::First}, {"y", ArrayEnd::Last}}));
  check_record_cases(
      {
          {R"({"x":"middle"})", "unknown variant `middle`, expected `first` or `last`",
           "unknown variant `middle`, expected `first` or `last`"},
          {R"({"x":{"last":0}})", "invalid type: integer `0`, expected unit",
           "invalid type: integer `0`, expected unit"},
          {"null", "invalid type: unit value, expected a map", "invalid type: unit value, expected a map"},
      },
      op_pop_map_deserialize, op_pop_map_read_value);
}

TEST(GeoPairRead, Forms) {
  auto p = read_text_with(op_geo_pair_deserialize, "[13,52]");
  ASSERT_TRUE(p);
  EXPECT_EQ(*p, (GeoPair{13.0, 52.0}));
  check_record_cases(
      {
          {"[200,100]", "<ok>", "<ok>"},
          {"[]", "invalid length 0, expected an array of length 2", "invalid length 0, expected an array of length 2"},
          {"[1]", "invalid length 1, expected an array of length 2", "invalid length 1, expected an array of length 2"},
          {"[1,2,3]", "trailing characters", "invalid length 3, expected fewer elements in array"},
          {R"(["a",1])", "invalid type: string \"a\", expected f64", "invalid type: string \"a\", expected f64"},
          {R"(["a"])", "invalid type: string \"a\", expected f64", "invalid type: string \"a\", expected f64"},
          {R"([1,"b",3])", "invalid type: string \"b\", expected f64", "invalid type: string \"b\", expected f64"},
          {R"({"a":1,"b":2})", "invalid type: map, expected an array of length 2",
           "invalid type: map, expected an array of length 2"},
      },
      op_geo_pair_deserialize, op_geo_pair_from_value);
}

TEST(SortKeyValue, CollationOnlyWhenAFlagIsSet) {
  EXPECT_EQ(base::json_dump(op_sort_keys_to_value({})), "[]");
  std::vector<SortKey> keys = {{"a", false, {}}, {"b", true, {false, true}}, {"c", false, {true, false}}};
  EXPECT_EQ(base::json_dump(op_sort_keys_to_value(keys)),
            R"([{"descending":false,"field":"a"},)"
            R"({"collation":{"case_insensitive":false,"numeric":true},"descending":true,"field":"b"},)"
            R"({"collation":{"case_insensitive":true,"numeric":false},"descending":false,"field":"c"}])");
  // The value reads back as the same keys.
  auto back = op_sort_key_from_value(op_sort_keys_to_value(keys));
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, keys);
}

}  // namespace
}  // namespace quorvyn::model
