#include "model/shard_node.h"

namespace quorvyn::model {

const base::RecordSpec<ShardNode>& json_reader(base::JsonTag<ShardNode>) {
  static const auto spec = base::RecordSpec<ShardNode>("ShardNode", base::JsonUnknownKeys::Refuse)
                               .required("id", &ShardNode::id)
                               .required("address", &ShardNode::address);
  return spec;
}

base::Result<std::vector<ShardNode>> op_shard_node_deserialize(base::JsonText& t) {
  return base::JsonDefaultReader<std::vector<ShardNode>>{}.read(t);
}

nlohmann::json op_shard_nodes_to_value(const std::vector<ShardNode>& nodes) {
  nlohmann::json out = nlohmann::json::array();
  for (const ShardNode& n : nodes) out.push_back({{"id", n.id}, {"address", n.address}});
  return out;
}

}  // namespace quorvyn::model
