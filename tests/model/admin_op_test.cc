#include "model/admin_op.h"

#include <gtest/gtest.h>

#include "model/op_test_util.h"

namespace quorvyn::model {
namespace {

using testing::check_op_cases;
using testing::op_from_text;
using testing::op_from_value;

std::string admin(const std::string& payload) { return R"({"Admin":)" + payload + "}"; }

const AdminOp& admin_of(const base::Result<RequestOp>& r) { return std::get<AdminOp>(*r); }

TEST(AdminOpRead, GoodForms) {
  for (const auto& text : {admin(R"("Ping")"), admin(R"({"Ping":null})")}) {
    auto r = op_from_text(text);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_TRUE(std::holds_alternative<AdminPing>(admin_of(r)));
    auto v = op_from_value(text);
    ASSERT_TRUE(v) << v.error().message();
    EXPECT_TRUE(std::holds_alternative<AdminPing>(admin_of(v)));
  }
  auto join = op_from_text(admin(R"({"ClusterJoin":["n1","h:1"]})"));
  ASSERT_TRUE(join) << join.error().message();
  EXPECT_FALSE(std::get<AdminClusterJoin>(admin_of(join)).promote);
  auto stream = op_from_value(admin(R"({"ReplicationStream":{"consumer":"c","limit":5,"after":null,"x":[{}]}})"));
  ASSERT_TRUE(stream) << stream.error().message();
  const auto& s = std::get<AdminReplicationStream>(admin_of(stream));
  EXPECT_EQ(s.limit, 5u);
  EXPECT_FALSE(s.after);
  EXPECT_FALSE(s.database_filter);
  auto raft = op_from_text(admin(R"({"RaftMessage":{"from":"a","payload":[]}})"));
  ASSERT_TRUE(raft);
  EXPECT_TRUE(std::get<AdminRaftMessage>(admin_of(raft)).payload.empty());
  auto start = op_from_text(admin(R"({"RebalanceStart":{"previous_nodes":[]}})"));
  ASSERT_TRUE(start);
  EXPECT_FALSE(std::get<AdminRebalanceStart>(admin_of(start)).shards);
  auto exp = op_from_value(admin(R"({"ShardExport":{"shard":1,"database":"d","offset":5000000000,"limit":2}})"));
  ASSERT_TRUE(exp);
  EXPECT_EQ(std::get<AdminShardExport>(admin_of(exp)).offset, 5000000000u);
}

TEST(AdminOpRead, Errors) {
  const std::string all15 =
      "unknown variant `ping`, expected one of `Ping`, `Status`, `RaftMessage`, `ClusterJoin`, `ClusterBackup`, "
      "`RebalanceStart`, `RebalanceStatus`, `RebalanceResume`, `RebalanceReclaim`, `ShardExport`, `ShardImport`, "
      "`TwoPcInDoubt`, `TwoPcForceResolve`, `ReplicationStream`, `ReplicationAck`";
  check_op_cases({
      {admin(R"({"Ping":{}})"), "invalid type: map, expected unit", "invalid type: map, expected unit"},
      {admin(R"("RaftMessage")"), "invalid type: unit variant, expected struct variant",
       "invalid type: unit variant, expected struct variant"},
      {admin(R"("ping")"), all15.c_str(), all15.c_str()},
      {admin(R"({"ClusterJoin":{"id":"a","address":"b","promote":null}})"), "invalid type: null, expected a boolean",
       "invalid type: null, expected a boolean"},
      {admin(R"({"ClusterJoin":["n1"]})"), "invalid type: sequence, expected struct variant",
       "invalid length 1, expected struct variant AdminOp::ClusterJoin with 3 elements"},
      {admin(R"({"ClusterJoin":["a","b",true,1]})"), "*", "trailing characters"},
      {admin(R"({"ClusterJoin":null})"), "invalid type: null, expected struct variant",
       "invalid type: null, expected struct variant AdminOp::ClusterJoin"},
      {admin(R"({"ReplicationStream":{"consumer":"c"}})"), "missing field `limit`", "missing field `limit`"},
      {admin(R"({"ReplicationStream":["c",null,null]})"), "*",
       "invalid length 3, expected struct variant AdminOp::ReplicationStream with 4 elements"},
      {admin(R"({"RebalanceStart":[[]]})"), "*",
       "invalid length 1, expected struct variant AdminOp::RebalanceStart with 2 elements"},
      {admin(R"({"RaftMessage":{"from":"a","payload":"hi"}})"), "invalid type: string \"hi\", expected a sequence",
       "invalid type: string \"hi\", expected a sequence"},
      {admin(R"({"RaftMessage":{"from":"a","payload":[256]}})"), "invalid value: integer `256`, expected u8",
       "invalid value: integer `256`, expected u8"},
      {admin(R"({"RebalanceStart":{}})"), "missing field `previous_nodes`", "missing field `previous_nodes`"},
      {admin(R"({"RebalanceStart":{"previous_nodes":[],"shards":4294967296}})"),
       "invalid value: integer `4294967296`, expected u32", "invalid value: integer `4294967296`, expected u32"},
      {admin(R"({"RebalanceStart":{"previous_nodes":[{"id":"a","address":"b","zone":1}]}})"),
       "unknown field `zone`, expected `id` or `address`", "unknown field `zone`, expected `id` or `address`"},
      {admin(R"({"RebalanceStart":{"previous_nodes":[["a"]]}})"),
       "invalid length 1, expected struct ShardNode with 2 elements",
       "invalid length 1, expected struct ShardNode with 2 elements"},
      {admin(R"({"RebalanceStart":{"previous_nodes":[["a","b","c"]]}})"),
       "invalid length 3, expected fewer elements in array", "trailing characters"},
      {admin(R"({"RebalanceStart":{"previous_nodes":[5]}})"), "invalid type: integer `5`, expected struct ShardNode",
       "invalid type: integer `5`, expected struct ShardNode"},
      {admin(R"({"ShardExport":{"shard":1,"database":"d","offset":1,"limit":5000000000}})"),
       "invalid value: integer `5000000000`, expected u32", "invalid value: integer `5000000000`, expected u32"},
      {admin(R"({"TwoPcInDoubt":{"min_age_ms":-1}})"), "invalid value: integer `-1`, expected u64",
       "invalid value: integer `-1`, expected u64"},
      {admin(R"({"TwoPcInDoubt":{"min_age_ms":1.5}})"), "invalid type: floating point `1.5`, expected u64",
       "invalid type: floating point `1.5`, expected u64"},
      {admin(R"({"TwoPcForceResolve":{}})"), "missing field `txn`", "missing field `txn`"},
      {admin(R"({"TwoPcForceResolve":{"txn":"t","commit":true}})"), "missing field `acknowledge_divergence_risk`",
       "missing field `acknowledge_divergence_risk`"},
      // The value form walks keys in byte order, the text form in document order.
      {admin(R"({"TwoPcForceResolve":{"txn":1,"commit":"x"}})"), "invalid type: string \"x\", expected a boolean",
       "invalid type: integer `1`, expected a string"},
      {admin(R"({"ShardExport":{"limit":1,"limit":2}})"), "missing field `shard`", "duplicate field `limit`"},
      {admin(R"({"ShardImport":{"shard":1,"database":"d","entries":[7]}})"),
       "invalid type: integer `7`, expected struct ShardEntry",
       "invalid type: integer `7`, expected struct ShardEntry"},
  });
}

}  // namespace
}  // namespace quorvyn::model
