#include "model/shard_node.h"

namespace quorvyn::model {

const RecordSpec<ShardNode>& json_reader(JsonTag<ShardNode>) {
  static const auto spec = RecordSpec<ShardNode>("ShardNode", JsonUnknownKeys::Refuse)
                               .required("id", &ShardNode::id)
                               .required("address", &ShardNode::address);
  return spec;
}

}  // namespace quorvyn::model
