// Pairing cache sub-operations with the per-command results of their parent.
#include "protocol/pipeline_events.h"

#include <gtest/gtest.h>

namespace quorvyn::protocol {
namespace {

using nlohmann::json;

QuorvynResponse parent_response() {
  QuorvynResponse p = response_success("req-7", ResponseJson{json::parse(R"({"results":[]})")});
  p.diagnostics.route = "local";
  p.diagnostics.warnings = {"slow"};
  return p;
}

TEST(PipelineEventsTest, OnlyEntriesWithAReadableOkCount) {
  const QuorvynResponse parent = parent_response();
  json results = json::parse(R"([
    {"ok": "Empty"},
    {"err": "WRONGTYPE"},
    {"ok": 5},
    {"ok": {}},
    {"ok": {"Message": "a", "Toon": "b"}},
    {"OK": "Empty"},
    [1],
    {"ok": {"Message": "set"}, "extra": true},
    {"ok": {"Message": 3}}
  ])");
  auto subs = pipeline_successful_sub_results(9, results, parent);
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(subs[0].index, 0u);
  EXPECT_TRUE(std::holds_alternative<ResponseEmpty>(subs[0].response.data));
  EXPECT_EQ(subs[1].index, 7u);
  EXPECT_EQ(std::get<ResponseMessage>(subs[1].response.data).text, "set");
  for (const auto& s : subs) {
    // A synthetic response: the parent's id, status ok, nothing else carried over.
    EXPECT_EQ(s.response.request_id, "req-7");
    EXPECT_EQ(s.response.status, ResponseStatus::Ok);
    EXPECT_EQ(s.response.diagnostics, ResponseDiagnostics{});
  }
}

TEST(PipelineEventsTest, WalksUpToTheShorterList) {
  const QuorvynResponse parent = parent_response();
  json two = json::parse(R"([{"ok":"Empty"},{"ok":"Empty"}])");
  EXPECT_EQ(pipeline_successful_sub_results(3, two, parent).size(), 2u);
  EXPECT_EQ(pipeline_successful_sub_results(1, two, parent).size(), 1u);
  EXPECT_TRUE(pipeline_successful_sub_results(0, two, parent).empty());
  EXPECT_TRUE(pipeline_successful_sub_results(2, json::object(), parent).empty());
  EXPECT_TRUE(pipeline_successful_sub_results(2, json(), parent).empty());
}

TEST(PipelineEventsTest, DerivesOneEventPerSuccessInOrder) {
  const QuorvynResponse parent = parent_response();
  std::vector<model::CacheOp> ops(3);
  json results = json::parse(R"([{"ok":{"Message":"a"}},{"failed":1},{"ok":{"Message":"c"}}])");
  int calls = 0;
  auto events = pipeline_derive_result_events<std::string>(
      ops, results, parent, [&](const model::RequestOp& op, const QuorvynResponse& r) -> std::optional<std::string> {
        ++calls;
        EXPECT_EQ(model::op_family(op), model::OpFamily::Cache);
        const std::string& text = std::get<ResponseMessage>(r.data).text;
        if (text == "a") return std::nullopt;  // the derivation may yield nothing
        return text;
      });
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(events, std::vector<std::string>{"c"});
}

}  // namespace
}  // namespace quorvyn::protocol
