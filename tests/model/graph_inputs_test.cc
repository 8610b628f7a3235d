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

// Lists rebuilt from parsed values: the same shapes, bare messages, and the
// value form's own text for a surplus array element.
TEST(GraphInputsFromValue, NodesAndEdges) {
  auto nodes =
      op_graph_node_inputs_from_value(nlohmann::json::parse(R"([{"id":"a","x":1},["a"],["b",["L"],{"p":1}]])"));
  ASSERT_TRUE(nodes) << nodes.error().message();
  ASSERT_EQ(nodes->size(), 3u);
  EXPECT_EQ((*nodes)[0], (GraphNodeInput{"a", {}, nullptr}));
  EXPECT_EQ((*nodes)[1], (*nodes)[0]);
  EXPECT_EQ((*nodes)[2], (GraphNodeInput{"b", {"L"}, nlohmann::json::parse(R"({"p":1})")}));
  auto edges = op_graph_edge_inputs_from_value(
      nlohmann::json::parse(R"([["e","a","b","L"],{"id":"f","from":"a","to":"b","label":"M","properties":null}])"));
  ASSERT_TRUE(edges) << edges.error().message();
  EXPECT_EQ((*edges)[1], (GraphEdgeInput{"f", "a", "b", "M", nullptr}));

  struct Case {
    bool edge;
    const char* value;
    const char* text;
  };
  const Case cases[] = {
      {false, "[]", ""},
      {false, "[[]]", "invalid length 0, expected struct GraphNodeInput with 3 elements"},
      {false, R"([["a",[],null,1]])", "invalid length 4, expected fewer elements in array"},
      {false, R"([{"id":"a","labels":null}])", "invalid type: unit value, expected a sequence"},
      {false, R"([{"id":5}])", "invalid type: integer `5`, expected a string"},
      {false, R"({"id":"a"})", "invalid type: map, expected a sequence"},
      {false, R"([{"id":"a"},true])", "invalid type: boolean `true`, expected struct GraphNodeInput"},
      {true, R"([{"id":"e","from":"a","to":"b"}])", "missing field `label`"},
      {true, R"([{"id":"e","to":"b"}])", "missing field `from`"},
      {true, R"([["e","a","b"]])", "invalid length 3, expected struct GraphEdgeInput with 5 elements"},
      {true, R"([["e","a","b","L",null,1]])", "invalid length 6, expected fewer elements in array"},
      {true, R"([{"id":"e","from":null,"to":"b","label":"L"}])", "invalid type: unit value, expected a string"},
      {true, "[1]", "invalid type: integer `1`, expected struct GraphEdgeInput"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    auto v = nlohmann::json::parse(c.value);
    std::string got;
    if (c.edge) {
      auto r = op_graph_edge_inputs_from_value(v);
      if (!r) got = r.error().message();
    } else {
      auto r = op_graph_node_inputs_from_value(v);
      if (!r) got = r.error().message();
    }
    EXPECT_EQ(got, c.text);
  }
}

}  // namespace
}  // namespace quorvyn::model
