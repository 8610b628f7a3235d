#include "model/graph_inputs.h"

namespace quorvyn::model {

const base::RecordSpec<GraphNodeInput>& json_reader(base::JsonTag<GraphNodeInput>) {
  static const auto spec = base::RecordSpec<GraphNodeInput>("GraphNodeInput")
                               .required("id", &GraphNodeInput::id)
                               .optional("labels", &GraphNodeInput::labels)
                               .optional("properties", &GraphNodeInput::properties);
  return spec;
}

const base::RecordSpec<GraphEdgeInput>& json_reader(base::JsonTag<GraphEdgeInput>) {
  static const auto spec = base::RecordSpec<GraphEdgeInput>("GraphEdgeInput")
                               .required("id", &GraphEdgeInput::id)
                               .required("from", &GraphEdgeInput::from)
                               .required("to", &GraphEdgeInput::to)
                               .required("label", &GraphEdgeInput::label)
                               .optional("properties", &GraphEdgeInput::properties);
  return spec;
}

std::size_t op_graph_edge_input_field_id(std::string_view key) noexcept {
  const auto& spec = json_reader(base::JsonTag<GraphEdgeInput>{});
  return spec.field_index(key).value_or(spec.field_count());
}

base::Result<std::vector<GraphNodeInput>> op_graph_node_input_deserialize(base::JsonText& t) {
  return base::JsonDefaultReader<std::vector<GraphNodeInput>>{}.read(t);
}

base::Result<std::vector<GraphEdgeInput>> op_graph_edge_input_deserialize_a(base::JsonText& t) {
  return base::JsonDefaultReader<std::vector<GraphEdgeInput>>{}.read(t);
}

base::Result<std::vector<GraphNodeInput>> op_graph_node_inputs_from_value(const nlohmann::json& value) {
  return base::JsonDefaultReader<std::vector<GraphNodeInput>>{}.read(base::JsonNode(value));
}

base::Result<std::vector<GraphEdgeInput>> op_graph_edge_inputs_from_value(const nlohmann::json& value) {
  return base::JsonDefaultReader<std::vector<GraphEdgeInput>>{}.read(base::JsonNode(value));
}

}  // namespace quorvyn::model
