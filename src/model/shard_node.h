// A cluster node {id, address}: an element of the previous node list of a
// rebalance start. Its object form refuses keys other than `id` and `address`.
#pragma once

#include <string>

#include "model/json/record_spec.h"

namespace quorvyn::model {

struct ShardNode {
  std::string id;
  std::string address;

  bool operator==(const ShardNode&) const = default;
};

const RecordSpec<ShardNode>& json_reader(JsonTag<ShardNode>);

}  // namespace quorvyn::model
