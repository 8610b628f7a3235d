#include "model/raft_peer.h"

namespace quorvyn::model {

namespace raft_peer_detail {

struct PeerReader {
  using value_type = core::RaftPeerConfig;
  Result<value_type> read(JsonText& t) const { return op_raft_peer_config_reader().read(t); }
  Result<value_type> read(JsonNode n) const { return op_raft_peer_config_reader().read(n); }
};

struct RoleReader {
  using value_type = core::RaftPeerRole;
  Result<value_type> read(JsonText& t) const { return op_raft_peer_role_reader().read(t); }
  Result<value_type> read(JsonNode n) const { return op_raft_peer_role_reader().read(n); }
};

}  // namespace raft_peer_detail

const EnumSpec<core::RaftPeerRole>& op_raft_peer_role_reader() { return json_reader(JsonTag<core::RaftPeerRole>{}); }

const RecordSpec<core::RaftPeerConfig>& op_raft_peer_config_reader() {
  using core::RaftPeerConfig;
  static const auto spec = RecordSpec<RaftPeerConfig>("RaftPeerConfig", JsonUnknownKeys::Refuse)
                               .required("id", &RaftPeerConfig::id)
                               .required("address", &RaftPeerConfig::address)
                               .optional("role", &RaftPeerConfig::role, raft_peer_detail::RoleReader{});
  return spec;
}

Result<core::RaftPeerRole> op_raft_peer_role_deserialize(JsonText& t) { return op_raft_peer_role_reader().read(t); }

Result<std::vector<core::RaftPeerConfig>> op_raft_peer_config_deserialize(JsonText& t) {
  return JsonVectorReader<raft_peer_detail::PeerReader>{}.read(t);
}

Result<core::RaftPeerConfig> op_raft_peer_config_from_value(const nlohmann::json& value) {
  return op_raft_peer_config_reader().read(JsonNode(value));
}

}  // namespace quorvyn::model
