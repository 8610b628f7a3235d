// The elements of a graph's add-many: `nodes` (GraphNodeInput: id, labels,
// properties) and `edges` (GraphEdgeInput: id, from, to, label, properties).
// Properties are any JSON value, null when absent; what a non-object means is
// the graph executor's business. Unknown keys are skipped.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/record_spec.h"

namespace quorvyn::model {

struct GraphNodeInput {
  std::string id;
  std::vector<std::string> labels;
  nlohmann::json properties;  // null when absent

  bool operator==(const GraphNodeInput&) const = default;
};

struct GraphEdgeInput {
  std::string id;
  std::string from;
  std::string to;
  std::string label;
  nlohmann::json properties;  // null when absent

  bool operator==(const GraphEdgeInput&) const = default;
};

const base::RecordSpec<GraphNodeInput>& json_reader(base::JsonTag<GraphNodeInput>);
const base::RecordSpec<GraphEdgeInput>& json_reader(base::JsonTag<GraphEdgeInput>);

// The index of an edge key (`id` 0, `from` 1, `to` 2, `label` 3, `properties`
// 4); any other key gives 5.
std::size_t op_graph_edge_input_field_id(std::string_view key) noexcept;

// The `nodes` and `edges` lists at the reader's position.
base::Result<std::vector<GraphNodeInput>> op_graph_node_input_deserialize(base::JsonText& t);
base::Result<std::vector<GraphEdgeInput>> op_graph_edge_input_deserialize_a(base::JsonText& t);

// The same lists rebuilt from an already parsed value (a recorded add-many
// event): an array of elements, the first faulty element failing the whole
// list with a bare message; a surplus array element is "invalid length {n},
// expected fewer elements in array".
base::Result<std::vector<GraphNodeInput>> op_graph_node_inputs_from_value(const nlohmann::json& value);
base::Result<std::vector<GraphEdgeInput>> op_graph_edge_inputs_from_value(const nlohmann::json& value);

}  // namespace quorvyn::model
