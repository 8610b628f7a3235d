#include "model/shard_node.h"

namespace quorvyn::model {

const RecordSpec<ShardNode>& json_reader(JsonTag<ShardNode>) {
  static const auto spec = RecordSpec<ShardNode>("ShardNode", JsonUnknownKeys::Refuse)
                               .required("id", &ShardNode::id)
                               .required("address", &ShardNode::address);
  return spec;
}

Result<std::vector<ShardNode>> op_shard_node_deserialize(JsonText& t) {
  return JsonDefaultReader<std::vector<ShardNode>>{}.read(t);
}

nlohmann::json op_shard_nodes_to_value(const std::vector<ShardNode>& nodes) {
  nlohmann::json out = nlohmann::json::array();
  for (const ShardNode& n : nodes) out.push_back({{"id", n.id}, {"address", n.address}});
  return out;
}

}  // namespace quorvyn::model
