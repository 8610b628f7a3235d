#include "core/pipeline/guards.h"

#include <gtest/gtest.h>

#include "core/pipeline/pipeline_fakes.h"
#include "core/pipeline/telemetry.h"
#include "protocol/op_writer.h"
#include "protocol/validation.h"

namespace quorvyn::core {
namespace {

using pipeline_test::make_request;
using pipeline_test::RecordingLogSink;
using pipeline_test::sql_exec;
using pipeline_test::sql_query;

TEST(RequestGuardsTest, ValidationUsesThisNodesRegionDirectory) {
  RegionDirectory regions = pipeline_region_directory_new("eu", {{"us", config::RegionEndpoint{}}});
  struct Case {
    std::function<void(protocol::QuorvynRequest&)> change;
    std::optional<protocol::RequestValidationError> expected;
  };
  const Case cases[] = {
      {[](auto&) {}, std::nullopt},
      {[](auto& r) { r.request_id = "   "; }, protocol::RequestValidationError::empty_request_id()},
      {[](auto& r) { r.region_hint = "eu"; }, std::nullopt},  // own region
      {[](auto& r) { r.region_hint = "us"; }, std::nullopt},
      {[](auto& r) { r.region_hint = "mars"; }, protocol::RequestValidationError::unknown_region("mars")},
      {[](auto& r) { r.options.timeout_ms = 0; }, protocol::RequestValidationError::invalid_timeout(0)},
      {[](auto& r) { r.options.timeout_ms = 3'600'000; }, std::nullopt},
      {[](auto& r) {
         r.op = sql_exec("delete from t");
         r.options.output = model::OutputFormat::Toon;
       },
       protocol::RequestValidationError::non_read_output_format("Toon")},
  };
  for (const auto& c : cases) {
    auto r = make_request(sql_query("select 1"));
    c.change(r);
    auto valid = pipeline_validate_request(r, regions);
    if (c.expected) {
      ASSERT_FALSE(valid);
      EXPECT_EQ(valid.error(), *c.expected);
    } else {
      EXPECT_TRUE(valid.has_value());
    }
  }
}

TEST(RequestGuardsTest, ToonGateFollowsTheSetting) {
  PipelineSettings s;
  auto r = make_request(sql_query("select 1"));
  r.options.output = model::OutputFormat::Toon;
  EXPECT_EQ(pipeline_toon_gate(s, r), std::nullopt);
  s.toon_enabled = false;
  EXPECT_EQ(pipeline_toon_gate(s, r), "TOON output is disabled ([llm] toon_enabled = false)");
  r.options.output = model::OutputFormat::Json;
  EXPECT_EQ(pipeline_toon_gate(s, r), std::nullopt);
}

TEST(RequestGuardsTest, PayloadCapMeasuresTheOperationJson) {
  model::RequestOp op = sql_query(std::string(100, 'x'));
  std::string json;
  ASSERT_TRUE(protocol::client_op_write_json(op, json));
  RequestLimits limits;
  limits.max_request_bytes = json.size();
  EXPECT_EQ(pipeline_check_limits(limits, op), std::nullopt);  // exactly at the cap passes
  limits.max_request_bytes = json.size() - 1;
  EXPECT_EQ(pipeline_check_limits(limits, op),
            "request payload exceeds max_request_bytes " + std::to_string(json.size() - 1));
  limits.max_request_bytes = 0;  // switched off
  EXPECT_EQ(pipeline_check_limits(limits, op), std::nullopt);

  limits.max_request_bytes = 8;
  model::RequestOp raft = model::AdminOp{model::AdminRaftMessage{"n2", std::vector<std::uint8_t>(4096, 7)}};
  EXPECT_EQ(pipeline_check_limits(limits, raft), std::nullopt);
}

TEST(RequestGuardsTest, DocumentResultLimits) {
  RequestLimits limits;
  auto doc = [](model::DocumentOp op) { return model::RequestOp(std::in_place_index<1>, std::move(op)); };
  model::DocFind find{.collection = "c"};
  EXPECT_EQ(pipeline_check_limits(limits, doc(find)), std::nullopt);  // no limit given
  find.limit = 10000;
  EXPECT_EQ(pipeline_check_limits(limits, doc(find)), std::nullopt);
  find.limit = 10001;
  EXPECT_EQ(pipeline_check_limits(limits, doc(find)), "find limit 10001 exceeds max_document_limit 10000");
  // The smallest Limit stage of a pipeline is the one that bounds the result.
  model::DocAggregate agg{"c", {model::StageLimit{20000}, model::StageSkip{5}, model::StageLimit{15000}}};
  EXPECT_EQ(pipeline_check_limits(limits, doc(agg)), "aggregate limit 15000 exceeds max_document_limit 10000");
  agg.pipeline.push_back(model::StageLimit{3});
  EXPECT_EQ(pipeline_check_limits(limits, doc(agg)), std::nullopt);
  limits.max_document_limit = 0;  // switched off
  EXPECT_EQ(pipeline_check_limits(limits, doc(find)), std::nullopt);

  // The payload cap measures a document operation's JSON too.
  limits.max_request_bytes = 64;
  model::DocInsert big{"c", std::nullopt, std::string(100, 'x')};
  EXPECT_EQ(pipeline_check_limits(limits, doc(big)), "request payload exceeds max_request_bytes 64");
}

TEST(RequestGuardsTest, DenialIsAuditedAndRefusedWithAuth) {
  Pipeline p(PipelineSettings{});
  auto sink = std::make_shared<RecordingLogSink>();
  p.log = sink;
  p.authorizer = [](const RequestContext& c, const model::RequestOp&) -> base::Result<AuthDecision> {
    if (c.database == "broken") return base::fail(base::EngineError::storage("auth store down"));
    if (c.user == std::optional<std::string>("alice")) return AuthDecision::allow();
    return AuthDecision::deny("needs role reader");
  };

  auto anonymous = make_request(sql_exec("delete from t"));
  RequestContext ctx = pipeline_context_of(p, anonymous, 0, true);
  auto denied = pipeline_authorize(p, ctx, anonymous.op);
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error(), base::EngineError::auth("needs role reader"));
  ASSERT_EQ(sink->audits.size(), 1u);
  EXPECT_EQ(sink->audits[0].message, "auth.deny");
  EXPECT_EQ(sink->audits[0].fields, (std::vector<std::pair<std::string, std::string>>{{"user", "-"},
                                                                                      {"database", "main"},
                                                                                      {"op", "sql"},
                                                                                      {"reason", "needs role reader"},
                                                                                      {"correlation_id", "-"}}));

  // An installed audit sink takes the record instead of the audit log.
  std::vector<std::string> own;
  p.audit_sink = [&](std::string_view action, std::span<const log::LogField> f) {
    own.push_back(std::string(action) + " " + std::string(f[0].second));
  };
  anonymous.principal = model::Principal{"bob", {}, {}};
  anonymous.correlation_id = "c-9";
  ctx = pipeline_context_of(p, anonymous, 0, true);
  EXPECT_FALSE(pipeline_authorize(p, ctx, anonymous.op));
  EXPECT_EQ(own, std::vector<std::string>{"auth.deny bob"});
  EXPECT_EQ(sink->audits.size(), 1u);

  anonymous.principal->username = "alice";
  ctx = pipeline_context_of(p, anonymous, 0, true);
  EXPECT_TRUE(pipeline_authorize(p, ctx, anonymous.op).has_value());

  ctx.database = "broken";  // an authoriser error passes unchanged, unaudited
  auto broken = pipeline_authorize(p, ctx, anonymous.op);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), base::EngineError::storage("auth store down"));
  EXPECT_EQ(own.size(), 1u);
}

TEST(RequestGuardsTest, WithoutAnAuthoriserEveryRequestIsDenied) {
  Pipeline p(PipelineSettings{});
  auto sink = std::make_shared<RecordingLogSink>();
  p.log = sink;
  auto request = make_request(sql_query("select 1"));
  RequestContext ctx = pipeline_context_of(p, request, 0, true);
  auto denied = pipeline_authorize(p, ctx, request.op);
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error(), base::EngineError::auth("no authoriser is installed"));
  p.authorizer = pipeline_allow_all_authorizer();
  EXPECT_TRUE(pipeline_authorize(p, ctx, request.op).has_value());
}

TEST(RequestGuardsTest, RoleAuthorizerUsesThePrincipalsGrants) {
  Authorizer authorize = pipeline_role_authorizer();
  auto r = make_request(sql_query("select 1"));
  Pipeline p(PipelineSettings{});
  auto decide = [&](const protocol::QuorvynRequest& req) {
    auto d = authorize(pipeline_context_of(p, req, 0, true), req.op);
    EXPECT_TRUE(d.has_value());
    return *d;
  };
  EXPECT_FALSE(decide(r).allowed);  // anonymous callers hold no roles
  EXPECT_EQ(decide(r).reason, "permission denied");
  r.principal = model::Principal{"root", {"admin"}, {}};
  EXPECT_TRUE(decide(r).allowed);
  r.principal = model::Principal{"ann", {}, {{"main", {"readonly"}}}};
  EXPECT_TRUE(decide(r).allowed);
  r.database = "other";
  EXPECT_FALSE(decide(r).allowed);
}

}  // namespace
}  // namespace quorvyn::core
