#include "model/raft_peer.h"

namespace quorvyn::model {

namespace raft_peer_detail {

struct PeerReader {
  using value_type = config::RaftPeerConfig;
  base::Result<value_type> read(base::JsonText& t) const { return op_raft_peer_config_reader().read(t); }
  base::Result<value_type> read(base::JsonNode n) const { return op_raft_peer_config_reader().read(n); }
};

struct RoleReader {
  using value_type = config::RaftPeerRole;
  base::Result<value_type> read(base::JsonText& t) const { return op_raft_peer_role_reader().read(t); }
  base::Result<value_type> read(base::JsonNode n) const { return op_raft_peer_role_reader().read(n); }
};

}  // namespace raft_peer_detail

const base::EnumSpec<config::RaftPeerRole>& op_raft_peer_role_reader() {
  return json_reader(base::JsonTag<config::RaftPeerRole>{});
}

const base::RecordSpec<config::RaftPeerConfig>& op_raft_peer_config_reader() {
  using config::RaftPeerConfig;
  static const auto spec = base::RecordSpec<config::RaftPeerConfig>("RaftPeerConfig", base::JsonUnknownKeys::Refuse)
                               .required("id", &config::RaftPeerConfig::id)
                               .required("address", &config::RaftPeerConfig::address)
                               .optional("role", &config::RaftPeerConfig::role, raft_peer_detail::RoleReader{});
  return spec;
}

base::Result<config::RaftPeerRole> op_raft_peer_role_deserialize(base::JsonText& t) {
  return op_raft_peer_role_reader().read(t);
}

base::Result<std::vector<config::RaftPeerConfig>> op_raft_peer_config_deserialize(base::JsonText& t) {
  return base::JsonVectorReader<raft_peer_detail::PeerReader>{}.read(t);
}

base::Result<config::RaftPeerConfig> op_raft_peer_config_from_value(const nlohmann::json& value) {
  return op_raft_peer_config_reader().read(base::JsonNode(value));
}

}  // namespace quorvyn::model
