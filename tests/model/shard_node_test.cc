#include "model/shard_node.h"

#include <gtest/gtest.h>

#include "model/distance_metric.h"
#include "model/record_case.h"

namespace quorvyn::model {
namespace {

using testing::check_text_cases;
using testing::read_text_with;

TEST(ShardNodeRead, Forms) {
  auto r = read_text_with(op_shard_node_deserialize, R"([{"address":"h:1","id":"n1"},["n2","h:2"]])");
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(*r, (std::vector<ShardNode>{{"n1", "h:1"}, {"n2", "h:2"}}));
  check_text_cases(
      {
          {"[]", "<ok>"},
          {R"([{"id":"n","address":"a","zone":"z"}])", "unknown field `zone`, expected `id` or `address`"},
          {R"([["n"]])", "invalid length 1, expected struct ShardNode with 2 elements"},
          {R"([["n","a","x"]])", "trailing characters"},
          {R"([{"id":"n"}])", "missing field `address`"},
          {R"([{"id":"n","id":"m","address":"a"}])", "duplicate field `id`"},
          {R"([{"id":1,"address":"a"}])", "invalid type: integer `1`, expected a string"},
          {R"(["n"])", "invalid type: string \"n\", expected struct ShardNode"},
          {"null", "invalid type: unit value, expected a sequence"},
      },
      op_shard_node_deserialize);
}

TEST(DistanceMetricRead, Forms) {
  struct Good {
    const char* text;
    DistanceMetric want;
  };
  const Good good[] = {{R"("cosine")", DistanceMetric::Cosine},
                       {R"("dot")", DistanceMetric::Dot},
                       {R"("l2")", DistanceMetric::L2},
                       {R"("l1")", DistanceMetric::L1},
                       {R"({"linf":null})", DistanceMetric::Linf}};
  for (const auto& g : good) {
    SCOPED_TRACE(g.text);
    auto r = read_text_with(op_distance_metric_deserialize_b, g.text);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(*r, g.want);
  }
  check_text_cases(
      {
          {R"("L2")", "unknown variant `L2`, expected one of `cosine`, `dot`, `l2`, `l1`, `linf`"},
          {R"({"l2":1})", "invalid type: integer `1`, expected unit"},
          {R"({"l2":null,"l1":null})", "expected value"},
          {"{}", "expected value"},
          {"2", "expected value"},
          {"null", "expected value"},
      },
      op_distance_metric_deserialize_b);
}

TEST(ShardNodeValue, OneObjectPerNodeInOrder) {
  EXPECT_EQ(base::json_dump(op_shard_nodes_to_value({})), "[]");
  EXPECT_EQ(base::json_dump(op_shard_nodes_to_value({{"n2", "10.0.0.2:7000"}, {"n1", "h:1"}})),
            R"([{"address":"10.0.0.2:7000","id":"n2"},{"address":"h:1","id":"n1"}])");
}

}  // namespace
}  // namespace quorvyn::model
