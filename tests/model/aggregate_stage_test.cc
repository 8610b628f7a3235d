#include "model/aggregate_stage.h"

#include <string>

#include <gtest/gtest.h>

#include "model/record_case.h"

namespace quorvyn::model {
namespace {

using testing::check_record_cases;
using testing::read_text_with;

std::vector<AggregateStage> read_both(const std::string& text) {
  auto t = read_text_with(op_aggregate_pipeline_deserialize, text);
  EXPECT_TRUE(t) << t.error().message();
  auto v = op_aggregate_pipeline_from_value(*base::parse_json_strict(text));
  EXPECT_TRUE(v) << v.error().message();
  if (!t || !v) return {};
  EXPECT_EQ(*t, *v);
  return *t;
}

TEST(AggregatePipelineRead, StagesAreTypedInOrder) {
  auto p = read_both(
      R"([{"Match":{"Eq":{"field":"a","value":1}}},{"Group":{"by":{"Field":"k"}}},{"Limit":5},)"
      R"({"Sort":[{"field":"a","descending":true}]},{"Set":{"b":1,"a":{"$literal":"x"}}},)"
      R"({"Bucket":{"group_by":"price","boundaries":[0,10,100],"default":null}},{"Group":{"by":{"Constant":null}}},)"
      R"({"Count":{"field":"n","note":[1,{"x":2}]}},{"Unwind":""},{"Unset":[]},{"Skip":0},)"
      R"({"Limit":18446744073709551615}])");
  ASSERT_EQ(p.size(), 12u);
  EXPECT_EQ(std::get<StageMatch>(p[0]).filter, DocumentFilter(FilterEq{"a", 1}));
  EXPECT_EQ(std::get<StageGroup>(p[1]), (StageGroup{GroupKeyField{"k"}, {}}));
  EXPECT_EQ(std::get<StageLimit>(p[2]).count, 5u);
  EXPECT_EQ(std::get<StageSort>(p[3]).keys, (std::vector<SortKey>{{"a", true, {}}}));
  EXPECT_EQ(std::get<StageSet>(p[4]).fields.begin()->first, "a");
  EXPECT_EQ(std::get<StageBucket>(p[5]), (StageBucket{"price", {0, 10, 100}, std::nullopt, {}}));
  EXPECT_TRUE(std::get<GroupKeyConstant>(std::get<StageGroup>(p[6]).by).value.is_null());
  EXPECT_EQ(std::get<StageCount>(p[7]).field, "n");
  EXPECT_EQ(std::get<StageLimit>(p[11]).count, 18446744073709551615u);

  // Array bodies of record stages, from text only.
  auto t = read_text_with(op_aggregate_pipeline_deserialize,
                          R"([{"Group":[{"Field":"a"}]},{"Bucket":["price",[0,10]]},{"Sort":[["age"]]}])");
  ASSERT_TRUE(t) << t.error().message();
  EXPECT_EQ(std::get<StageGroup>((*t)[0]), (StageGroup{GroupKeyField{"a"}, {}}));
  EXPECT_EQ(std::get<StageBucket>((*t)[1]), (StageBucket{"price", {0, 10}, std::nullopt, {}}));
  EXPECT_EQ(std::get<StageSort>((*t)[2]).keys, (std::vector<SortKey>{{"age", false, {}}}));
}

TEST(AggregatePipelineRead, Refusals) {
  const std::string stages =
      "expected one of `Match`, `Group`, `Unwind`, `Sort`, `Skip`, `Limit`, `Project`, `Count`, `Set`, `Unset`, "
      "`ReplaceRoot`, `Bucket`, `Lookup`";
  check_record_cases(
      {
          {"[]", "<ok>", "<ok>"},
          {R"({"Match":{}})", "invalid type: map, expected a sequence", "invalid type: map, expected a sequence"},
          {"null", "invalid type: unit value, expected a sequence", "invalid type: unit value, expected a sequence"},
          {R"(["Match"])", "invalid type: unit variant, expected newtype variant",
           "invalid type: unit variant, expected newtype variant"},
          {R"(["Group"])", "invalid type: unit variant, expected struct variant",
           "invalid type: unit variant, expected struct variant"},
          {R"([{"match":{}}])", ("unknown variant `match`, " + stages).c_str(),
           ("unknown variant `match`, " + stages).c_str()},
          {R"([{"Group":5}])", "invalid type: integer `5`, expected struct variant AggregateStage::Group",
           "invalid type: integer `5`, expected struct variant"},
          {R"([{"Skip":1,"Limit":2}])", "expected value", "invalid value: map, expected map with a single key"},
          {R"([{}])", "expected value", "invalid value: map, expected map with a single key"},
          {"[3]", "expected value", "invalid type: integer `3`, expected string or map"},
          {R"([{"Skip":-1}])", "invalid value: integer `-1`, expected u64",
           "invalid value: integer `-1`, expected u64"},
          {R"([{"Skip":1.5}])", "invalid type: floating point `1.5`, expected u64",
           "invalid type: floating point `1.5`, expected u64"},
          {R"([{"Skip":10.0}])", "invalid type: floating point `10.0`, expected u64",
           "invalid type: floating point `10.0`, expected u64"},
          {R"([{"Skip":"10"}])", "invalid type: string \"10\", expected u64",
           "invalid type: string \"10\", expected u64"},
          {R"([{"Group":{"accumulators":[]}}])", "missing field `by`", "missing field `by`"},
          {R"([{"Group":{"by":"city"}}])", "unknown variant `city`, expected `Field` or `Constant`",
           "unknown variant `city`, expected `Field` or `Constant`"},
          {R"([{"Group":{"by":"Field"}}])", "invalid type: unit variant, expected newtype variant",
           "invalid type: unit variant, expected newtype variant"},
          {R"([{"Group":[{"Field":"a"}]}])", "<ok>", "invalid type: sequence, expected struct variant"},
          {R"([{"Group":[]}])", "invalid length 0, expected struct variant AggregateStage::Group with 2 elements",
           nullptr},
          {R"([{"Group":{"by":{"Field":"a"},"accumulators":[{"output":"s","op":"Sum"}]}}])",
           "invalid type: unit variant, expected newtype variant",
           "invalid type: unit variant, expected newtype variant"},
          {R"([{"Group":{"by":{"Field":"a"},"accumulators":[{"output":"n","op":{"Count":null}},["m","Count"]]}}])",
           "<ok>", "<ok>"},
          {R"([{"Project":{"fields":["a","b.c"]}}])", "missing field `include`", "missing field `include`"},
          {R"([{"Count":{"Field":"n"}}])", "missing field `field`", "missing field `field`"},
          {R"([{"Count":{"field":"a","field":"b"}}])", "duplicate field `field`", "<ok>"},
          {R"([{"Bucket":["price"]}])",
           "invalid length 1, expected struct variant AggregateStage::Bucket with 4 elements", nullptr},
          {R"([{"Lookup":{"local_field":"a","foreign_field":"b"}}])", "missing field `from`", "missing field `from`"},
          {R"([{"Lookup":{"from":"u","local_field":"a","foreign_field":"b"}}])", "missing field `as`",
           "missing field `as`"},
          {R"([{"Unwind":5}])", "invalid type: integer `5`, expected a string",
           "invalid type: integer `5`, expected a string"},
          {R"([{"Match":null}])", "expected value", "invalid type: unit value, expected string or map"},
      },
      op_aggregate_pipeline_deserialize, op_aggregate_pipeline_from_value);
}

TEST(GroupKeyRead, BothShapes) {
  check_record_cases(
      {
          {R"({"Field":"city"})", "<ok>", "<ok>"},
          {R"({"Constant":[1]})", "<ok>", "<ok>"},
          {R"({"Field":1})", "invalid type: integer `1`, expected a string",
           "invalid type: integer `1`, expected a string"},
          {R"("Constant")", "invalid type: unit variant, expected newtype variant",
           "invalid type: unit variant, expected newtype variant"},
          {"[1]", "expected value", "invalid type: sequence, expected string or map"},
      },
      op_group_key_deserialize, op_group_key_from_value);
}

}  // namespace
}  // namespace quorvyn::model
