// The server's reading of the request envelope: what the client writes reads
// back unchanged, the array form, the refusals with their texts and positions,
// and the nesting budget counted from the envelope.
#include <gtest/gtest.h>

#include "model/request_op.h"
#include "protocol/messages.h"
#include "protocol/request.h"

namespace quorvyn::protocol {
namespace {

std::string written(const QuorvynRequest& r) {
  auto text = proto_request_write_json(r);
  EXPECT_TRUE(text) << text.error().message();
  return text ? *text : std::string();
}

TEST(RequestReaderTest, WhatTheClientWritesReadsBack) {
  QuorvynRequest minimal;
  minimal.request_id = "cli-1-1";
  minimal.database = "db";
  minimal.op = model::AdminOp{model::AdminPing{}};

  QuorvynRequest full;
  full.request_id = "r-\u00e9";
  full.database = "sales";
  full.region_hint = "eu";
  full.op = model::SqlOp{model::SqlExec{"insert into t values ($1)", {nlohmann::json(1.5), nlohmann::json("x")}}};
  full.options.cache = {model::CachePolicy::Mode::ReadThrough, 500, model::CacheScope::Database};
  full.options.output = model::OutputFormat::Toon;
  full.options.timeout_ms = 250;
  full.options.txn = "t1";
  full.principal = model::Principal{"ann", {"reader"}, {{"b", {"writer"}}, {"a", {}}}};
  full.origin_region = "us";
  full.hop_count = 2;
  full.routing_epoch = 99;
  full.correlation_id = "c-1";

  for (const QuorvynRequest* r : {&minimal, &full}) {
    std::string text = written(*r);
    auto back = proto_request_read_json(text);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(written(*back), text);
    auto from_value = proto_request_from_value(nlohmann::json::parse(text));
    ASSERT_TRUE(from_value) << from_value.error().message();
    EXPECT_EQ(written(*from_value), text);
  }
  auto back = proto_request_read_json(written(full));
  EXPECT_EQ(back->principal, full.principal);
  EXPECT_EQ(back->options, full.options);
  EXPECT_EQ(back->hop_count, 2u);
  EXPECT_EQ(back->routing_epoch, 99u);
}

TEST(RequestReaderTest, ArrayFormAndDefaults) {
  auto r = proto_request_read_json(R"(["r","d",null,{"Admin":"Status"},{},null,"us",4])");
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->request_id, "r");
  EXPECT_EQ(r->origin_region, "us");
  EXPECT_EQ(r->hop_count, 4u);
  EXPECT_FALSE(r->routing_epoch);
  EXPECT_TRUE(std::holds_alternative<model::AdminStatus>(std::get<model::AdminOp>(r->op)));

  // An object may leave out everything but the three required fields.
  auto o = proto_request_read_json(R"({"op":{"Admin":"Ping"},"database":"d","request_id":"r","extra":[1]})");
  ASSERT_TRUE(o) << o.error().message();
  EXPECT_EQ(o->hop_count, 0u);
  EXPECT_EQ(o->options, model::RequestOptions{});
  EXPECT_FALSE(o->principal);
}

TEST(RequestReaderTest, RefusalsCarryTheReaderTexts) {
  struct Case {
    std::string body;
    std::string text;
  };
  const Case cases[] = {
      {"5", "invalid type: integer `5`, expected struct QuorvynRequest at line 1 column 1"},
      {R"({"request_id":"r","database":"d"})", "missing field `op` at line 1 column 33"},
      {R"({"request_id":"r","request_id":"s"})", "duplicate field `request_id` at line 1 column 30"},
      // The length named is the position of `principal`, the first member the
      // array lacks that has no default.
      {R"(["r","d",null,{"Admin":"Ping"}])",
       "invalid length 5, expected struct QuorvynRequest with 10 elements at line 1 column 31"},
      // The bare family name has no position of its own; the envelope adds it.
      {R"({"request_id":"r","database":"d","op":"Sql"})",
       "invalid type: unit variant, expected newtype variant at line 1 column 43"},
      {R"({"request_id":"r","database":"d","op":{"Sqlx":{}}})",
       "unknown variant `Sqlx`, expected one of `Sql`, `Document`, `Cache`, `Vector`, `Graph`, `Llm`, `Admin`, "
       "`TwoPc` at line 1 column 45"},
      {R"({"request_id":"r","database":"d","op":{"Admin":"Ping"}} x)", "trailing characters at line 1 column 57"},
      {"{\"request_id\":\"\xff\",\"database\":\"d\",\"op\":{\"Admin\":\"Ping\"}}",
       "invalid unicode code point at line 1 column 17"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    auto r = proto_request_read_json(c.body);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), base::EngineError::Kind::Serde);
    EXPECT_EQ(r.error().message(), c.text);
  }
  // A family this build lacks stays an invalid request, with no position.
  auto vec = proto_request_read_json(R"({"request_id":"r","database":"d","op":{"Vector":"ListCollections"}})");
  ASSERT_FALSE(vec);
  EXPECT_EQ(vec.error().kind(), base::EngineError::Kind::InvalidRequest);
  EXPECT_EQ(vec.error().message(), "the `Vector` operation family is not available in this build");

  auto v = proto_request_from_value(nlohmann::json::parse(R"({"request_id":"r","database":"d"})"));
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().message(), "missing field `op`");
  v = proto_request_from_value(nlohmann::json("x"));
  EXPECT_EQ(v.error().message(), "invalid type: string \"x\", expected struct QuorvynRequest");
}

// {"Sql":{"Query":{"sql":"s","params":[ P ]}}} where P nests `depth` arrays.
std::string deep_op(int depth) {
  return R"({"Sql":{"Query":{"sql":"s","params":[)" + std::string(depth, '[') + std::string(depth, ']') + "]}}}";
}

TEST(RequestReaderTest, NestingBudgetCountsFromTheEnvelope) {
  // Envelope, op, family, variant and params take five levels.
  auto body = [](int depth) { return R"({"request_id":"r","database":"d","op":)" + deep_op(depth) + "}"; };
  auto ok = proto_request_read_json(body(123));
  ASSERT_TRUE(ok) << ok.error().message();
  auto deep = proto_request_read_json(body(124));
  ASSERT_FALSE(deep);
  EXPECT_NE(deep.error().message().find("recursion limit exceeded"), std::string::npos) << deep.error().message();
  // The operation alone has one level more to spend.
  EXPECT_TRUE(model::op_request_op_from_text(deep_op(124)));
  // The parsed-value form keeps the same budget.
  nlohmann::json parsed = nlohmann::json::parse(body(124));
  auto v = proto_request_from_value(parsed);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error().message(), "recursion limit exceeded");
  EXPECT_TRUE(proto_request_from_value(nlohmann::json::parse(body(123))));
}

}  // namespace
}  // namespace quorvyn::protocol
