#include "core/pipeline/telemetry.h"

#include <gtest/gtest.h>

#include "core/pipeline/pipeline_fakes.h"
#include "protocol/validation.h"

namespace quorvyn::core {
namespace {

using pipeline_test::make_request;
using pipeline_test::RecordingLogSink;
using pipeline_test::sql_query;
using Fields = std::vector<std::pair<std::string, std::string>>;

struct TelemetryFixture {
  PipelineSettings settings() {
    PipelineSettings s;
    s.request_log = true;
    return s;
  }
  Pipeline p{settings()};
  std::shared_ptr<RecordingLogSink> sink = std::make_shared<RecordingLogSink>();
  std::vector<TelemetryEntry> entries;
  TelemetryFixture() {
    p.log = sink;
    p.telemetry_observer = [this](const TelemetryEntry& e) { entries.push_back(e); };
  }
};

TEST(RequestTelemetryTest, RequestLogLineCarriesTheEntry) {
  TelemetryFixture f;
  auto r = make_request(sql_query("select 1"), "q7", "shop");
  r.principal = model::Principal{"alice", {"reader"}, {}};
  RequestContext ctx = pipeline_context_of(f.p, r, 1000, true);
  auto ok = protocol::response_success("q7", protocol::ResponseEmpty{});
  pipeline_record_telemetry(f.p, ctx, Route{RouteLocalModule{ModuleKind::Sql}}, "miss", ok, 12);

  ASSERT_EQ(f.sink->lines.size(), 1u);
  const auto& line = f.sink->lines[0];
  EXPECT_EQ(line.level, config::LogLevel::Info);
  EXPECT_EQ(line.target, "request");
  EXPECT_EQ(line.message, "handled");
  EXPECT_EQ(line.fields, (Fields{{"request_id", "q7"},
                                 {"correlation_id", "-"},
                                 {"database", "shop"},
                                 {"user", "alice"},
                                 {"route", "local_module:sql"},
                                 {"cache", "miss"},
                                 {"status", "ok"},
                                 {"elapsed_ms", "12"}}));
  ASSERT_EQ(f.entries.size(), 1u);
  EXPECT_EQ(f.entries[0].module, ModuleKind::Sql);

  // A failure: refused:<code>, cache disabled, status error, WARN.
  pipeline_record_failure(f.p, ctx, ModuleKind::Sql,
                          protocol::RequestValidationError::empty_request_id().to_engine_error(), 3);
  ASSERT_EQ(f.sink->lines.size(), 2u);
  EXPECT_EQ(f.sink->lines[1].level, config::LogLevel::Warn);
  EXPECT_EQ(f.entries[1].route, "refused:validation");
  EXPECT_EQ(f.entries[1].cache, "disabled");
  EXPECT_EQ(f.entries[1].status, "error");

  f.p.settings.request_log = false;  // no line, still an entry
  pipeline_record_telemetry(f.p, ctx, Route{RouteLocalCache{}}, "hit", ok, 0);
  EXPECT_EQ(f.sink->lines.size(), 2u);
  EXPECT_EQ(f.entries.size(), 3u);
  EXPECT_EQ(f.entries[2].module, ModuleKind::Cache);
}

TEST(RequestTelemetryTest, WriteAuditOnlyForOkAnswers) {
  TelemetryFixture f;
  auto r = make_request(sql_query("x"), "w1", "main");
  RequestContext ctx = pipeline_context_of(f.p, r, pipeline_now_ms(), true);
  protocol::QuorvynResponse failed = protocol::response_success("w1", protocol::ResponseEmpty{});
  failed.status = protocol::ResponseStatus::Error;
  pipeline_audit_write(f.p, ctx, ModuleKind::Cluster, failed, "twopc_force_commit");
  EXPECT_TRUE(f.sink->audits.empty());
  ASSERT_EQ(f.entries.size(), 1u);
  EXPECT_EQ(f.entries[0].route, "local_module:cluster");
  EXPECT_EQ(f.entries[0].status, "error");

  pipeline_audit_write(f.p, ctx, ModuleKind::Cluster, protocol::response_success("w1", protocol::ResponseEmpty{}),
                       "twopc_force_commit");
  ASSERT_EQ(f.sink->audits.size(), 1u);
  EXPECT_EQ(f.sink->audits[0].message, "write");
  EXPECT_EQ(f.sink->audits[0].fields,
            (Fields{{"request_id", "w1"}, {"user", "-"}, {"database", "main"}, {"module", "twopc_force_commit"}}));
}

TEST(RequestTelemetryTest, LostReplicationRecordIsCountedAuditedAndLogged) {
  TelemetryFixture f;
  auto r = make_request(sql_query("x"), "w2", "shop");
  r.principal = model::Principal{"bob", {}, {}};
  RequestContext ctx = pipeline_context_of(f.p, r, 0, false);
  pipeline_report_replication_lost(f.p, ctx, ModuleKind::Document,
                                   base::EngineError::io(std::make_error_code(std::errc::io_error)));
  pipeline_report_replication_lost(f.p, ctx, ModuleKind::Document, base::EngineError::storage("full"));
  EXPECT_EQ(f.p.replication_lost.load(), 2u);
  ASSERT_EQ(f.sink->audits.size(), 2u);
  EXPECT_EQ(f.sink->audits[1].message, "replication.lost");
  EXPECT_EQ(
      f.sink->audits[1].fields,
      (Fields{
          {"request_id", "w2"}, {"user", "bob"}, {"database", "shop"}, {"module", "document"}, {"code", "storage"}}));
  ASSERT_EQ(f.sink->lines.size(), 2u);
  EXPECT_EQ(f.sink->lines[1].level, config::LogLevel::Error);
  EXPECT_EQ(f.sink->lines[1].target, "replication");
  std::string gap(18, ' ');
  EXPECT_EQ(f.sink->lines[1].message, "a committed write in database shop was not recorded in the replication log" +
                                          gap +
                                          "[storage]: the replica will never receive it and a point-in-time "
                                          "restore will" +
                                          gap + "not contain it");
}

TEST(RequestTelemetryTest, ElapsedNeverGoesNegative) {
  EXPECT_EQ(pipeline_elapsed_ms(100, 40), 0u);
  EXPECT_EQ(pipeline_elapsed_ms(100, 140), 40u);
}

}  // namespace
}  // namespace quorvyn::core
