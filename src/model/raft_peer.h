// JSON forms of a raft group member (the configuration's RaftPeerConfig): the
// `peers` list of the cluster roster file and the peer of the roster routes.
// Object {id, address, role?} refusing any other key, or array [id, address,
// role?]; role is "voter" (the default) or "learner". Ids and addresses are
// taken as given; validation belongs to the configuration and the roster.
#pragma once

#include <vector>

#include "base/json/enum_spec.h"
#include "base/json/record_spec.h"
#include "config/config_entries.h"
#include "model/op_names.h"

namespace quorvyn::model {

const base::EnumSpec<config::RaftPeerRole>& op_raft_peer_role_reader();
const base::RecordSpec<config::RaftPeerConfig>& op_raft_peer_config_reader();

// A role at the reader's position: "voter", "learner" or {"learner": null}.
base::Result<config::RaftPeerRole> op_raft_peer_role_deserialize(base::JsonText& t);
// A list of peers at the reader's position, in the order given.
base::Result<std::vector<config::RaftPeerConfig>> op_raft_peer_config_deserialize(base::JsonText& t);
// One peer from a parsed value (the roster routes).
base::Result<config::RaftPeerConfig> op_raft_peer_config_from_value(const nlohmann::json& value);

}  // namespace quorvyn::model
