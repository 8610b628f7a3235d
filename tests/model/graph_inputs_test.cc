#include "model/graph_inputs.h"

#include <gtest/gtest.h>

#include "model/record_case.h"

namespace quorvyn::model {
namespace {

using testing::check_text_cases;
using testing::read_text_with;

TEST(GraphNodeInputRead, Forms) {
  auto r = read_text_with(op_graph_node_input_deserialize,
                          R"([{"id":"a"},["b"],{"id":"c","labels":["L","M"],"properties":5,"x":{"y":[1]}},)"
                          R"(["d",[],{"k":[1,2]}]])");
  ASSERT_TRUE(r) << r.error().message();
  ASSERT_EQ(r->size(), 4u);
  EXPECT_EQ((*r)[0], (GraphNodeInput{"a", {}, nullptr}));
  EXPECT_EQ((*r)[1], (GraphNodeInput{"b", {}, nullptr}));
  EXPECT_EQ((*r)[2], (GraphNodeInput{"c", {"L", "M"}, 5}));
  EXPECT_EQ((*r)[3].properties, nlohmann::json::parse(R"({"k":[1,2]})"));
  check_text_cases(
      {
          {"[]", "<ok>"},
          {"[[]]", "invalid length 0, expected struct GraphNodeInput with 3 elements"},
          {R"([{"labels":[]}])", "missing field `id`"},
          {R"([{"id":"a","labels":[],"labels":[]}])", "duplicate field `labels`"},
          {R"([{"id":"a","labels":null}])", "invalid type: unit value, expected a sequence"},
          {R"([{"id":"a","labels":[1]}])", "invalid type: integer `1`, expected a string"},
          {R"([["a",[],null,1]])", "trailing characters"},
          {R"([{"id":"a"},{"id":"b"},"c"])", "invalid type: string \"c\", expected struct GraphNodeInput"},
          {R"({"id":"a"})", "invalid type: map, expected a sequence"},
      },
      op_graph_node_input_deserialize);
}

TEST(GraphEdgeInputRead, Forms) {
  auto r = read_text_with(op_graph_edge_input_deserialize_a,
                          R"([{"id":"e","from":"a","to":"b","label":"L","weight":3},["f","a","b","M"],)"
                          R"(["g","a","b","M",{"w":1}]])");
  ASSERT_TRUE(r) << r.error().message();
  ASSERT_EQ(r->size(), 3u);
  EXPECT_EQ((*r)[0], (GraphEdgeInput{"e", "a", "b", "L", nullptr}));
  EXPECT_EQ((*r)[1], (GraphEdgeInput{"f", "a", "b", "M", nullptr}));
  EXPECT_EQ((*r)[2].properties, nlohmann::json::parse(R"({"w":1})"));
  check_text_cases(
      {
          {R"([["f","a","b"]])", "invalid length 3, expected struct GraphEdgeInput with 5 elements"},
          {R"([["f","a","b","M",null,1]])", "trailing characters"},
          {R"([{"from":"a","label":"L"}])", "missing field `id`"},
          {R"([{"id":"e","from":"a","label":"L"}])", "missing field `to`"},
          {R"([{"id":"e","to":"b","to":"c"}])", "duplicate field `to`"},
          {R"([["f","a","b","M"],1,"x"])", "invalid type: integer `1`, expected struct GraphEdgeInput"},
      },
      op_graph_edge_input_deserialize_a);
  EXPECT_EQ(op_graph_edge_input_field_id("id"), 0u);
  EXPECT_EQ(op_graph_edge_input_field_id("properties"), 4u);
  EXPECT_EQ(op_graph_edge_input_field_id("Label"), 5u);
}

}  // namespace
}  // namespace quorvyn::model
