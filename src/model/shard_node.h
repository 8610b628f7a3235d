// A cluster node {id, address}: an element of the previous node list of a
// rebalance start. Its object form refuses keys other than `id` and `address`.
#pragma once

#include <string>
#include <vector>

#include "base/json/record_spec.h"

namespace quorvyn::model {

struct ShardNode {
  std::string id;
  std::string address;

  bool operator==(const ShardNode&) const = default;
};

const base::RecordSpec<ShardNode>& json_reader(base::JsonTag<ShardNode>);

// The `previous_nodes` list at the reader's position ("a sequence" for anything
// but an array); the first faulty node ends the read.
base::Result<std::vector<ShardNode>> op_shard_node_deserialize(base::JsonText& t);

// The JSON value form: one {id, address} object per node, in list order.
nlohmann::json op_shard_nodes_to_value(const std::vector<ShardNode>& nodes);

}  // namespace quorvyn::model
