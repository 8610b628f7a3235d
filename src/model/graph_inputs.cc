#include "model/graph_inputs.h"

namespace quorvyn::model {

const RecordSpec<GraphNodeInput>& json_reader(JsonTag<GraphNodeInput>) {
  static const auto spec = RecordSpec<GraphNodeInput>("GraphNodeInput")
                               .required("id", &GraphNodeInput::id)
                               .optional("labels", &GraphNodeInput::labels)
                               .optional("properties", &GraphNodeInput::properties);
  return spec;
}

const RecordSpec<GraphEdgeInput>& json_reader(JsonTag<GraphEdgeInput>) {
  static const auto spec = RecordSpec<GraphEdgeInput>("GraphEdgeInput")
                               .required("id", &GraphEdgeInput::id)
                               .required("from", &GraphEdgeInput::from)
                               .required("to", &GraphEdgeInput::to)
                               .required("label", &GraphEdgeInput::label)
                               .optional("properties", &GraphEdgeInput::properties);
  return spec;
}

std::size_t op_graph_edge_input_field_id(std::string_view key) noexcept {
  const auto& spec = json_reader(JsonTag<GraphEdgeInput>{});
  return spec.field_index(key).value_or(spec.field_count());
}

Result<std::vector<GraphNodeInput>> op_graph_node_input_deserialize(JsonText& t) {
  return JsonDefaultReader<std::vector<GraphNodeInput>>{}.read(t);
}

Result<std::vector<GraphEdgeInput>> op_graph_edge_input_deserialize_a(JsonText& t) {
  return JsonDefaultReader<std::vector<GraphEdgeInput>>{}.read(t);
}

Result<std::vector<GraphNodeInput>> op_graph_node_inputs_from_value(const nlohmann::json& value) {
  return JsonDefaultReader<std::vector<GraphNodeInput>>{}.read(JsonNode(value));
}

Result<std::vector<GraphEdgeInput>> op_graph_edge_inputs_from_value(const nlohmann::json& value) {
  return JsonDefaultReader<std::vector<GraphEdgeInput>>{}.read(JsonNode(value));
}

}  // namespace quorvyn::model
