// Which node ids a raft node must act on: the members of a proposed
// configuration it does not know yet, and every other member it talks to.
// Both keep the input order and may repeat an id; callers collect the result
// into an ordered set.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorvyn::protocol {

// The ids of `ids` that are neither `own_id` nor among `peer_ids`, in set order.
std::vector<std::string> raft_voters_next_peer(std::string_view own_id, const std::vector<std::string>& peer_ids,
                                               const std::set<std::string>& ids);

// The current voters (taken over) followed by the configured peers (copied),
// leaving out `own_id` wherever it appears.
std::vector<std::string> raft_members_next_peer(std::string_view own_id, std::vector<std::string> voters,
                                                const std::vector<std::string>& peer_ids);

}  // namespace quorvyn::protocol
