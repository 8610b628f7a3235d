#include "model/document_lists.h"

#include <gtest/gtest.h>

#include "model/record_case.h"

namespace quorvyn::model {
namespace {

using testing::check_record_cases;
using testing::read_text_with;

TEST(AggregatePipelineRead, StagesKeepNameAndPayloadInOrder) {
  const char* text = R"([{"Match":{"Eq":["a",1]}},{"Group":{"by":{"Field":"k"}}},{"Limit":5},{"Sort":[["a",true]]}])";
  auto t = read_text_with(op_aggregate_pipeline_deserialize, text);
  ASSERT_TRUE(t) << t.error().message();
  auto v = op_aggregate_pipeline_from_value(*base::parse_json_strict(text));
  ASSERT_TRUE(v) << v.error().message();
  EXPECT_EQ(*t, *v);
  ASSERT_EQ(t->size(), 4u);
  EXPECT_EQ((*t)[0], (AggregateStage{"Match", nlohmann::json::parse(R"({"Eq":["a",1]})")}));
  EXPECT_EQ((*t)[1].variant, "Group");
  EXPECT_EQ((*t)[2], (AggregateStage{"Limit", 5}));
  EXPECT_EQ((*t)[3].variant, "Sort");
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
          {R"([{"Filter":{}}])", ("unknown variant `Filter`, " + stages).c_str(),
           ("unknown variant `Filter`, " + stages).c_str()},
          {R"([{"Group":5}])", "invalid type: integer `5`, expected struct variant AggregateStage::Group",
           "invalid type: integer `5`, expected struct variant"},
          {R"([{"Match":{},"Limit":1}])", "expected value", "invalid value: map, expected map with a single key"},
          {R"([{}])", "expected value", "invalid value: map, expected map with a single key"},
          {"[3]", "expected value", "invalid type: integer `3`, expected string or map"},
      },
      op_aggregate_pipeline_deserialize, op_aggregate_pipeline_from_value);
}

TEST(BulkOpsRead, EveryWriteCarriesARecord) {
  const char* text = R"([{"Insert":{"document":{"a":1}}},{"Delete":["k1"]}])";
  auto t = read_text_with(wire_bulk_ops_deserialize, text);
  ASSERT_TRUE(t) << t.error().message();
  EXPECT_EQ((*t)[0], (BulkOp{"Insert", nlohmann::json::parse(R"({"document":{"a":1}})")}));
  EXPECT_EQ((*t)[1], (BulkOp{"Delete", nlohmann::json::parse(R"(["k1"])")}));
  check_record_cases(
      {
          {R"(["Delete"])", "invalid type: unit variant, expected struct variant",
           "invalid type: unit variant, expected struct variant"},
          {R"([{"Upsert":{}}])", "unknown variant `Upsert`, expected one of `Insert`, `UpdateOne`, `Replace`, `Delete`",
           "unknown variant `Upsert`, expected one of `Insert`, `UpdateOne`, `Replace`, `Delete`"},
          {R"([{"Delete":["k1"]}])", "<ok>", "invalid type: sequence, expected struct variant"},
          {R"([{"Replace":"x"}])", "invalid type: string \"x\", expected struct variant BulkOp::Replace",
           "invalid type: string \"x\", expected struct variant"},
      },
      wire_bulk_ops_deserialize, wire_bulk_ops_from_value);
}

}  // namespace
}  // namespace quorvyn::model
