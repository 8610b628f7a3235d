#include "protocol/peer_selection.h"

#include <gtest/gtest.h>

namespace quorvyn::protocol {
namespace {

using Ids = std::vector<std::string>;

TEST(PeerSelectionTest, NewMembersAreThoseNeitherSelfNorKnown) {
  Ids peers = {"B", "C"};
  EXPECT_EQ(raft_voters_next_peer("A", peers, {"A", "B", "D"}), Ids{"D"});
  EXPECT_EQ(raft_voters_next_peer("A", peers, {"E", "D", "A"}), (Ids{"D", "E"}));  // set order
  EXPECT_EQ(raft_voters_next_peer("A", {}, {"A"}), Ids{});
  // Ids compare exactly.
  EXPECT_EQ(raft_voters_next_peer("A", peers, {"a", "b"}), (Ids{"a", "b"}));
}

TEST(PeerSelectionTest, OtherMembersAreVotersThenPeersWithoutSelf) {
  Ids voters = {"A", "B"};
  EXPECT_EQ(raft_members_next_peer("A", voters, {"B", "C"}), (Ids{"B", "B", "C"}));
  // Self is left out wherever it appears, the rest keeps its order.
  EXPECT_EQ(raft_members_next_peer("C", {"C", "D", "A"}, {"C", "A"}), (Ids{"D", "A", "A"}));
  EXPECT_EQ(raft_members_next_peer("A", {}, {}), Ids{});
}

}  // namespace
}  // namespace quorvyn::protocol
