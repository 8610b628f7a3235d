#include "protocol/messages.h"

#include <cmath>

#include <gtest/gtest.h>

namespace quorvyn::protocol {
namespace {

TEST(MessagesTest, HelloChecksAndReplies) {
  HandshakeRequest hello{"quorvyn", {1, 9}, "cli", 15};
  EXPECT_EQ(proto_check_hello(hello), std::nullopt);
  EXPECT_EQ(handshake_response_write_json(proto_hello_ok(hello.features & kCapAll)),
            R"({"ok":true,"server_version":{"major":1,"minor":0},"message":"ok","features":7})");
  hello.protocol = "Quorvyn";
  EXPECT_EQ(*proto_check_hello(hello),
            "not a `quorvyn` connection: this port speaks `quorvyn`, the peer announced `Quorvyn`");
  EXPECT_EQ(proto_hello_refusal_code(hello), "protocol_name");
  hello = {"quorvyn", {2, 0}, "cli", 0};
  EXPECT_EQ(*proto_check_hello(hello),
            "unsupported protocol major version 2: this server speaks 1.0. A major version differs in frame layout, "
            "so the connection cannot continue");
  auto refused = proto_hello_refused(hello, "no");
  EXPECT_EQ(refused.code, "protocol_version");
  EXPECT_EQ(refused.features, 0u);

  auto text = handshake_request_write_json({"quorvyn", {1, 0}, "cli", 7});
  EXPECT_EQ(text, R"({"protocol":"quorvyn","version":{"major":1,"minor":0},"client":"cli","features":7})");
  auto back = handshake_request_read_json(R"({"protocol":"quorvyn","version":[1,0],"client":"c"})");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->features, 0u);
  EXPECT_EQ(handshake_response_read_json(R"([true,{"major":1,"minor":7},"ok"])")->server_version,
            (ProtocolVersion{1, 7}));
}

TEST(MessagesTest, CapabilityNames) {
  EXPECT_EQ(proto_capability_names(0), "none");
  EXPECT_EQ(proto_capability_names(5), "correlation-id, session-transactions");
  EXPECT_EQ(proto_capability_names(8), "unknown capability bits 0x8");
  EXPECT_EQ(proto_capability_names(9), "correlation-id and unknown capability bits 0x8");
  EXPECT_EQ(proto_missing_capabilities(2, 7), std::nullopt);
  EXPECT_EQ(*proto_missing_capabilities(2, 5),
            "this server does not support a capability this client requires (server-side-parameters); it is probably "
            "older than this client");
}

TEST(MessagesTest, AuthAndErrorBodies) {
  EXPECT_EQ(auth_response_write_json({false, std::nullopt, "authentication failed"}),
            R"({"ok":false,"session_id":null,"message":"authentication failed"})");
  auto a = auth_response_read_json(R"({"ok":true,"message":"hi"})");
  ASSERT_TRUE(a.has_value());
  EXPECT_FALSE(a->session_id.has_value());
  EXPECT_EQ(error_message_read_json(R"(["c","m"])").value(), (ErrorMessage{"c", "m"}));
  EXPECT_FALSE(error_message_read_json(R"({"code":"c"})").has_value());
  EXPECT_FALSE(error_message_read_json(R"({"code":"c","message":"m"} x)").has_value());
}

TEST(MessagesTest, RequestEnvelopeText) {
  QuorvynRequest r;
  r.request_id = "r1";
  r.database = "db";
  r.op = model::SqlOp{model::SqlQuery{"select 1", {}}};
  EXPECT_EQ(proto_request_write_json(r).value(),
            R"({"request_id":"r1","database":"db","region_hint":null,"op":{"Sql":{"Query":{"sql":"select 1"}}},)"
            R"("options":{"cache":{"mode":"disabled"},"output":"native","consistency":"strong_primary",)"
            R"("timeout_ms":null,"llm":null},"principal":null,"origin_region":null,"hop_count":0})");
  r.options.cache = {model::CachePolicy::Mode::ReadThrough, 5000, model::CacheScope::User};
  r.options.txn = "t";
  r.principal = model::Principal{"u", {"app"}, {{"b", {"x"}}, {"a", {"y"}}}};
  r.routing_epoch = 3;
  r.correlation_id = "c\x1f";
  r.op = model::AdminOp{model::AdminRebalanceStart{{}, std::nullopt}};
  auto text = proto_request_write_json(r).value();
  EXPECT_NE(text.find(R"("cache":{"mode":"read_through","ttl_ms":5000,"scope":"user"})"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("database_grants":{"a":["y"],"b":["x"]})"), std::string::npos) << text;
  EXPECT_NE(text.find(R"({"Admin":{"RebalanceStart":{"previous_nodes":[],"shards":null}}})"), std::string::npos);
  EXPECT_NE(text.find(R"("txn":"t"},)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("hop_count":0,"routing_epoch":3,"correlation_id":"c\u001f"})"), std::string::npos) << text;

  r.op = model::SqlOp{model::SqlExec{"x", {nlohmann::json(std::nan(""))}}};
  EXPECT_FALSE(proto_request_write_json(r).has_value());
  r.op = model::AdminOp{model::AdminPing{}};
  EXPECT_NE(proto_request_write_json(r)->find(R"("op":{"Admin":"Ping"})"), std::string::npos);
}

}  // namespace
}  // namespace quorvyn::protocol
