#include "protocol/peer_selection.h"

#include <algorithm>

namespace quorvyn::protocol {

std::vector<std::string> raft_voters_next_peer(std::string_view own_id, const std::vector<std::string>& peer_ids,
                                               const std::set<std::string>& ids) {
  std::vector<std::string> out;
  for (const std::string& id : ids) {
    if (id == own_id || std::find(peer_ids.begin(), peer_ids.end(), id) != peer_ids.end()) continue;
    out.push_back(id);
  }
  return out;
}

std::vector<std::string> raft_members_next_peer(std::string_view own_id, std::vector<std::string> voters,
                                                const std::vector<std::string>& peer_ids) {
  std::vector<std::string> out;
  out.reserve(voters.size() + peer_ids.size());
  for (std::string& id : voters) {
    if (id != own_id) out.push_back(std::move(id));
  }
  for (const std::string& id : peer_ids) {
    if (id != own_id) out.push_back(id);
  }
  return out;
}

}  // namespace quorvyn::protocol
