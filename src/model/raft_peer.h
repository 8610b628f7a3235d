// JSON forms of a raft group member (the configuration's RaftPeerConfig): the
// `peers` list of the cluster roster file and the peer of the roster routes.
// Object {id, address, role?} refusing any other key, or array [id, address,
// role?]; role is "voter" (the default) or "learner". Ids and addresses are
// taken as given; validation belongs to the configuration and the roster.
#pragma once

#include <vector>

#include "core/config/config_entries.h"
#include "model/json/enum_spec.h"
#include "model/json/record_spec.h"
#include "model/op_names.h"

namespace quorvyn::model {

const EnumSpec<core::RaftPeerRole>& op_raft_peer_role_reader();
const RecordSpec<core::RaftPeerConfig>& op_raft_peer_config_reader();

// A role at the reader's position: "voter", "learner" or {"learner": null}.
Result<core::RaftPeerRole> op_raft_peer_role_deserialize(JsonText& t);
// A list of peers at the reader's position, in the order given.
Result<std::vector<core::RaftPeerConfig>> op_raft_peer_config_deserialize(JsonText& t);
// One peer from a parsed value (the roster routes).
Result<core::RaftPeerConfig> op_raft_peer_config_from_value(const nlohmann::json& value);

}  // namespace quorvyn::model
