#include "model/raft_peer.h"

#include <gtest/gtest.h>

#include "model/record_case.h"

namespace quorvyn::model {
namespace {

using config::RaftPeerConfig;
using config::RaftPeerRole;
using testing::check_record_cases;
using testing::read_text_with;

TEST(RaftPeerRead, Forms) {
  auto r = read_text_with(op_raft_peer_config_deserialize,
                          R"([{"id":"a","address":"h:1"},["a","h:1"],{"role":{"learner":null},"address":"","id":"b"},)"
                          R"(["c","h:3","learner"],{"id":"a","address":"h:9","role":"voter"}])");
  ASSERT_TRUE(r) << r.error().message();
  const std::vector<config::RaftPeerConfig> want = {{"a", "h:1", config::RaftPeerRole::Voter},
                                                    {"a", "h:1", config::RaftPeerRole::Voter},
                                                    {"b", "", config::RaftPeerRole::Learner},
                                                    {"c", "h:3", config::RaftPeerRole::Learner},
                                                    {"a", "h:9", config::RaftPeerRole::Voter}};
  EXPECT_EQ(*r, want);
  auto one = op_raft_peer_config_from_value(*base::parse_json_strict(R"({"id":"x","address":"y","role":"learner"})"));
  ASSERT_TRUE(one) << one.error().message();
  EXPECT_EQ(*one, (config::RaftPeerConfig{"x", "y", config::RaftPeerRole::Learner}));
}

TEST(RaftPeerRead, Refused) {
  auto list_from_value = [](const nlohmann::json& v) {
    return base::read_json_value(
        v, base::JsonVectorReader<std::decay_t<decltype(op_raft_peer_config_reader())>>{op_raft_peer_config_reader()});
  };
  check_record_cases(
      {
          {"[]", "<ok>", "<ok>"},
          {R"([{"id":"a","address":"b","Role":"voter"}])",
           "unknown field `Role`, expected one of `id`, `address`, `role`",
           "unknown field `Role`, expected one of `id`, `address`, `role`"},
          {R"([{"id":"a","address":"b","port":1}])", "unknown field `port`, expected one of `id`, `address`, `role`",
           "unknown field `port`, expected one of `id`, `address`, `role`"},
          {R"([{"id":"a","address":"b","role":"Voter"}])", "unknown variant `Voter`, expected `voter` or `learner`",
           "unknown variant `Voter`, expected `voter` or `learner`"},
          {"[{}]", "missing field `id`", "missing field `id`"},
          {R"([{"id":"a"}])", "missing field `address`", "missing field `address`"},
          {R"([{"id":"a","id":"b","address":"c"}])", "duplicate field `id`", nullptr},
          {R"([{"id":null,"address":"c"}])", "invalid type: unit value, expected a string",
           "invalid type: unit value, expected a string"},
          {"[[]]", "invalid length 0, expected struct RaftPeerConfig with 3 elements",
           "invalid length 0, expected struct RaftPeerConfig with 3 elements"},
          {R"([["a"]])", "invalid length 1, expected struct RaftPeerConfig with 3 elements",
           "invalid length 1, expected struct RaftPeerConfig with 3 elements"},
          {R"([["a","b","voter",1]])", "trailing characters", "invalid length 4, expected fewer elements in array"},
          {R"(["a"])", "invalid type: string \"a\", expected struct RaftPeerConfig",
           "invalid type: string \"a\", expected struct RaftPeerConfig"},
          {R"({"peers":[]})", "invalid type: map, expected a sequence", "invalid type: map, expected a sequence"},
          {R"([{"id":"a","address":"b")", "EOF while parsing an object", nullptr},
      },
      op_raft_peer_config_deserialize, list_from_value);
}

}  // namespace
}  // namespace quorvyn::model
