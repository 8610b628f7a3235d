#include "core/pipeline/dispatch.h"

#include <gtest/gtest.h>

#include "core/pipeline/entry.h"
#include "core/pipeline/guards.h"
#include "core/pipeline/pipeline_fakes.h"
#include "core/pipeline/telemetry.h"
#include "protocol/output_render.h"
#include "protocol/validation.h"

#include <thread>

namespace quorvyn::core {
namespace {

using pipeline_test::FakeModule;
using pipeline_test::make_request;
using pipeline_test::ModuleJournal;
using pipeline_test::RecordingLogSink;
using pipeline_test::sql_exec;
using pipeline_test::sql_query;
using Journal = std::vector<std::string>;

// Writes "audit <action>" into the stage journal as well.
class JournalSink : public RecordingLogSink {
 public:
  explicit JournalSink(Journal* j) : journal(j) {}
  void audit(std::string_view action, std::span<const log::LogField> fields) noexcept override {
    journal->push_back("audit " + std::string(action));
    RecordingLogSink::audit(action, fields);
  }
  Journal* journal;
};

// The in-memory store, journaling the calls the dispatcher makes.
class JournalStore final : public QueryCacheStore {
 public:
  explicit JournalStore(Journal* j) : journal(j) {}
  std::optional<protocol::QuorvynResponse> cache_lookup(std::string_view db, std::string_view key,
                                                        std::uint64_t now) override {
    journal->push_back("cache_lookup");
    return inner.cache_lookup(db, key, now);
  }
  void cache_store(std::string_view db, const CachedQueryResult& e, QueryCacheSnapshot s) override {
    journal->push_back("cache_store");
    inner.cache_store(db, e, s);
  }
  void cache_invalidate(std::string_view db, const std::vector<CacheDependency>& w) override {
    journal->push_back("cache_invalidate");
    inner.cache_invalidate(db, w);
  }
  MemoryQueryCacheStore inner;
  Journal* journal;
};

PipelineSettings quiet_settings() {
  PipelineSettings s;
  s.slow_query_ms = 0;
  return s;
}

// A pipeline whose every optional component is installed and writes its name
// into one journal, with a fake sql and cluster module.
struct DispatchFixture {
  Journal journal;
  std::shared_ptr<ModuleJournal> modules = std::make_shared<ModuleJournal>();
  std::shared_ptr<JournalSink> sink = std::make_shared<JournalSink>(&journal);
  std::vector<TelemetryEntry> entries;
  Pipeline p{quiet_settings()};
  FakeModule* sql = nullptr;
  std::shared_ptr<JournalStore> store;
  std::vector<base::Status> replication_results;

  DispatchFixture() {
    p.authorizer = pipeline_allow_all_authorizer();
    p.log = sink;
    p.telemetry_observer = [this](const TelemetryEntry& e) {
      journal.push_back("telemetry " + e.route + " " + e.cache + " " + e.status);
      entries.push_back(e);
    };
    auto m = std::make_unique<FakeModule>(ModuleKind::Sql, modules);
    sql = m.get();
    sql->answer = [this](const protocol::QuorvynRequest& r) -> base::Result<protocol::QuorvynResponse> {
      journal.push_back("execute " + r.database);
      return protocol::response_success(r.request_id, protocol::ResponseRows{{"n"}, {{"1"}}});
    };
    EXPECT_TRUE(pipeline_register_module(p.registry, std::move(m)));
    EXPECT_TRUE(pipeline_register_module(p.registry, std::make_unique<FakeModule>(ModuleKind::Cluster, modules)));
  }

  void install_components() {
    p.authorizer = [this](const RequestContext&, const model::RequestOp&) -> base::Result<AuthDecision> {
      journal.push_back("authorize");
      return AuthDecision::allow();
    };
    p.components.region.decide = [this](const model::RequestOp&, std::uint32_t) {
      journal.push_back("region");
      return RegionDecision{};
    };
    p.components.cluster_admin = [this](
                                     protocol::QuorvynRequest&,
                                     const RequestContext&) -> std::optional<base::Result<protocol::QuorvynResponse>> {
      journal.push_back("cluster_admin");
      return std::nullopt;
    };
    p.components.shard_routing = [this](protocol::QuorvynRequest&, const RequestContext&) {
      journal.push_back("shard_routing");
      return ShardStageResult{};
    };
    p.components.sharded_write_check = [this](const protocol::QuorvynRequest&) -> base::Result<StageHold> {
      journal.push_back("sharded_write");
      Journal* j = &journal;
      return StageHold(static_cast<void*>(j), [](void* raw) { static_cast<Journal*>(raw)->push_back("release"); });
    };
    p.components.replication = [this](const model::RequestOp&, const protocol::QuorvynResponse&,
                                      const ReplicationInput& in) {
      journal.push_back("replication " + in.database);
      return replication_results;
    };
    p.renderer = [this](protocol::QuorvynResponse r, model::OutputFormat f) -> base::Result<protocol::QuorvynResponse> {
      journal.push_back("render");
      return protocol::proto_apply_output_format(std::move(r), f);
    };
    store = std::make_shared<JournalStore>(&journal);
    p.query_cache = store;
  }
};

model::CachePolicy read_through() {
  return {model::CachePolicy::Mode::ReadThrough, 60000, model::CacheScope::Database};
}

TEST(PipelineDispatchTest, StagesRunInOrderForAWrite) {
  DispatchFixture f;
  f.install_components();
  f.replication_results = {base::Status{}};
  auto answered = pipeline_dispatch(f.p, make_request(sql_exec("insert into t values (1)"), "w1"));
  ASSERT_TRUE(answered) << answered.error().to_string();
  EXPECT_EQ(f.journal, (Journal{"authorize", "region", "cluster_admin", "shard_routing", "sharded_write",
                                "execute main", "render", "audit write", "cache_invalidate", "replication main",
                                "telemetry local_module:sql disabled ok", "release"}));
  EXPECT_EQ(answered->diagnostics.route, "local_module:sql");
  EXPECT_EQ(answered->diagnostics.module, ModuleKind::Sql);
  EXPECT_EQ(answered->diagnostics.region_id, "local");
  EXPECT_EQ(answered->diagnostics.cache, "disabled");
}

TEST(PipelineDispatchTest, StagesRunInOrderForACachedReadAndAHitSkipsTheModule) {
  DispatchFixture f;
  f.install_components();
  auto first = make_request(sql_query("select count(id) from users"), "q1");
  first.options.cache = read_through();
  auto miss = pipeline_dispatch(f.p, std::move(first));
  ASSERT_TRUE(miss);
  EXPECT_EQ(f.journal, (Journal{"authorize", "region", "cluster_admin", "shard_routing", "cache_lookup", "execute main",
                                "render", "cache_store", "telemetry local_module:sql miss ok"}));
  EXPECT_EQ(miss->diagnostics.cache, "miss");

  f.journal.clear();
  auto second = make_request(sql_query("select count(id) from users"), "q2");
  second.options.cache = read_through();
  auto hit = pipeline_dispatch(f.p, std::move(second));
  ASSERT_TRUE(hit);
  EXPECT_EQ(f.journal, (Journal{"authorize", "region", "cluster_admin", "shard_routing", "cache_lookup",
                                "telemetry local_cache hit ok"}));
  EXPECT_EQ(hit->request_id, "q2");
  EXPECT_EQ(hit->diagnostics.cache, "hit");
  EXPECT_EQ(hit->data, miss->data);

  // A write to the table drops the entry: the next read runs the module again.
  ASSERT_TRUE(pipeline_dispatch(f.p, make_request(sql_exec("INSERT INTO USERS VALUES (1)"), "w1")));
  f.journal.clear();
  auto third = make_request(sql_query("select count(id) from users"), "q3");
  third.options.cache = read_through();
  ASSERT_TRUE(pipeline_dispatch(f.p, std::move(third)));
  EXPECT_EQ(f.journal[5], "execute main");
}

TEST(PipelineDispatchTest, CacheDecisionRefusesCachedWritesAndNamesItsScope) {
  DispatchFixture f;
  auto read = make_request(sql_query("select 1"), "q1", "shop");
  read.options.cache = read_through();
  auto decided = pipeline_cache_decision(f.p, pipeline_request_context(f.p, read), read);
  ASSERT_TRUE(decided);
  EXPECT_EQ(decided->scope, "shop:sql");
  EXPECT_EQ(decided->plan.status, CacheStatus::Miss);

  auto write = make_request(sql_exec("delete from t"), "w1", "shop");
  write.options.cache = read_through();
  auto refused = pipeline_cache_decision(f.p, pipeline_request_context(f.p, write), write);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), protocol::RequestValidationError::write_not_cacheable().to_engine_error());
}

TEST(PipelineDispatchTest, AutomaticSqlCacheAppliesToQueriesOnly) {
  DispatchFixture f;
  f.install_components();
  f.p.settings.sql_auto_cache = true;
  ASSERT_TRUE(pipeline_dispatch(f.p, make_request(sql_query("select 1"), "q1")));
  EXPECT_EQ(f.entries.back().cache, "miss");
  f.journal.clear();
  ASSERT_TRUE(pipeline_dispatch(f.p, make_request(sql_query("select 1"), "q2")));
  EXPECT_EQ(f.entries.back().cache, "hit");
  ASSERT_TRUE(pipeline_dispatch(f.p, make_request(sql_exec("select 1"), "e1")));
  EXPECT_EQ(f.entries.back().cache, "disabled");
  ASSERT_TRUE(pipeline_dispatch(f.p, make_request(sql_query("select now()"), "v1")));
  EXPECT_EQ(f.entries.back().cache, "disabled");
}

TEST(PipelineDispatchTest, RefusalsEndTheRequestAndRecordRefusedTelemetry) {
  struct Case {
    std::string name;
    std::function<void(DispatchFixture&, protocol::QuorvynRequest&)> arrange;
    std::string route;  // refused:<code>
    std::string text;   // the error's display
    Journal stages;     // stages that ran before the refusal
  };
  const std::vector<Case> cases = {
      {"validation",
       [](auto&, auto& r) { r.request_id = " "; },
       "refused:validation",
       "validation error: request_id must not be empty",
       {}},
      {"toon gate",
       [](auto& f, auto& r) {
         f.p.settings.toon_enabled = false;
         r.op = sql_query("select 1");  // a write asking for toon fails validation instead
         r.options.output = model::OutputFormat::Toon;
       },
       "refused:invalid_request",
       "invalid request: TOON output is disabled ([llm] toon_enabled = false)",
       {}},
      {"authorisation",
       [](auto& f, auto&) {
         f.p.authorizer = [&f](const RequestContext&, const model::RequestOp&) -> base::Result<AuthDecision> {
           f.journal.push_back("authorize");
           return AuthDecision::deny("no");
         };
       },
       "refused:auth",
       "auth error: no",
       {"authorize", "audit auth.deny"}},
      {"limits",
       [](auto& f, auto&) { f.p.settings.limits.max_request_bytes = 5; },
       "refused:invalid_request",
       "invalid request: request payload exceeds max_request_bytes 5",
       {"authorize"}},
      {"region reject",
       [](auto& f, auto&) {
         f.p.components.region.decide = [&f](const model::RequestOp&, std::uint32_t) {
           f.journal.push_back("region");
           return RegionDecision{RegionDecision::Kind::Reject, "writes go to eu"};
         };
       },
       "refused:invalid_request",
       "invalid request: writes go to eu",
       {"authorize", "region"}},
      {"shard refusal",
       [](auto& f, auto&) {
         f.p.components.shard_routing = [&f](protocol::QuorvynRequest&, const RequestContext&) {
           f.journal.push_back("shard_routing");
           return ShardStageResult{
               base::Result<protocol::QuorvynResponse>(base::fail(base::EngineError::invalid_request("moving"))),
               std::nullopt};
         };
       },
       "refused:invalid_request",
       "invalid request: moving",
       {"authorize", "region", "cluster_admin", "shard_routing"}},
      {"write pause",
       [](auto& f, auto&) {
         f.p.components.sharded_write_check = [&f](const protocol::QuorvynRequest&) -> base::Result<StageHold> {
           f.journal.push_back("sharded_write");
           return base::fail(base::EngineError::invalid_request("paused"));
         };
       },
       "refused:invalid_request",
       "invalid request: paused",
       {"authorize", "region", "cluster_admin", "shard_routing", "sharded_write"}},
      {"module switched off",
       [](auto& f, auto&) {
         f.p.registry.switches = std::make_shared<ModuleSwitches>();
         f.p.registry.switches->set(ModuleKind::Sql, false);
       },
       "refused:invalid_request",
       "",
       {"authorize", "region", "cluster_admin", "shard_routing", "sharded_write", "release"}},
      {"module error",
       [](auto& f, auto&) {
         f.sql->answer = [&f](const protocol::QuorvynRequest&) -> base::Result<protocol::QuorvynResponse> {
           f.journal.push_back("execute");
           return base::fail(base::EngineError::storage_refused(base::StorageRefusalClass::WriteConflict, "busy"));
         };
       },
       "refused:storage_write_conflict",
       "storage error [storage_write_conflict]: busy",
       {"authorize", "region", "cluster_admin", "shard_routing", "sharded_write", "execute", "release"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DispatchFixture f;
    f.install_components();
    f.p.query_cache = nullptr;
    auto r = make_request(sql_exec("delete from t"), "x1");
    c.arrange(f, r);
    auto answered = pipeline_execute(f.p, std::move(r));
    ASSERT_FALSE(answered);
    if (!c.text.empty()) {
      EXPECT_EQ(answered.error().to_string(), c.text);
    }
    ASSERT_FALSE(f.entries.empty());
    EXPECT_EQ(f.entries.back().route, c.route);
    EXPECT_EQ(f.entries.back().status, "error");
    EXPECT_EQ(f.entries.back().cache, "disabled");
    EXPECT_EQ(f.entries.size(), 1u);
    f.journal.pop_back();  // the failure's telemetry
    EXPECT_EQ(f.journal, c.stages);
  }
}

TEST(PipelineDispatchTest, AnswersOfEarlyStagesEndTheRequest) {
  DispatchFixture f;
  f.install_components();
  f.p.components.region.decide = [](const model::RequestOp&, std::uint32_t) {
    return RegionDecision{RegionDecision::Kind::Remote, "eu"};
  };
  f.p.components.region.forward = [](protocol::QuorvynRequest r,
                                     const RegionDecision& d) -> base::Result<protocol::QuorvynResponse> {
    return protocol::response_success(r.request_id, protocol::ResponseMessage{"forwarded to " + d.text});
  };
  auto forwarded = pipeline_dispatch(f.p, make_request(sql_query("select 1")));
  ASSERT_TRUE(forwarded);
  EXPECT_EQ(forwarded->data, protocol::ResponseData{protocol::ResponseMessage{"forwarded to eu"}});

  f.p.components.region.fabric_enabled = [] { return false; };  // placement off: runs here
  ASSERT_TRUE(pipeline_dispatch(f.p, make_request(sql_query("select 1"))));
  EXPECT_TRUE(f.journal.back().starts_with("telemetry local_module:sql"));

  f.p.components.cluster_admin = [](protocol::QuorvynRequest& r,
                                    const RequestContext&) -> std::optional<base::Result<protocol::QuorvynResponse>> {
    if (!std::holds_alternative<model::TwoPcOp>(r.op)) return std::nullopt;
    return base::Result<protocol::QuorvynResponse>(protocol::response_success(r.request_id, protocol::ResponseEmpty{}));
  };
  f.journal.clear();
  ASSERT_TRUE(pipeline_dispatch(f.p, make_request(model::TwoPcOp{model::TwoPcCommit{"t1"}})));
  EXPECT_EQ(f.journal, Journal{"authorize"});  // no shard routing, no module
}

TEST(PipelineDispatchTest, BroadcastWarningsAndCountsReachTheAnswer) {
  DispatchFixture f;
  f.p.components.shard_routing = [](protocol::QuorvynRequest&, const RequestContext&) {
    BroadcastOutcome b{{"node n2 was unreachable"},
                       [](protocol::QuorvynResponse& r) { r.diagnostics.rows_examined = 3; }};
    return ShardStageResult{std::nullopt, std::move(b)};
  };
  auto answered = pipeline_dispatch(f.p, make_request(sql_exec("create table t (a int)")));
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->diagnostics.warnings, std::vector<std::string>{"node n2 was unreachable"});
  EXPECT_EQ(answered->diagnostics.rows_examined, 3u);
}

protocol::ResponseRows numbered_rows(int n) {
  protocol::ResponseRows rows{{"id", "password"}, {}};
  for (int i = 0; i < n; ++i) rows.rows.push_back({std::to_string(i), "secret"});
  return rows;
}

TEST(PipelineDispatchTest, RowCapsAndExportShaping) {
  DispatchFixture f;
  f.p.settings.max_sql_rows = 10;
  f.sql->answer = [](const protocol::QuorvynRequest& r) -> base::Result<protocol::QuorvynResponse> {
    return protocol::response_success(r.request_id, numbered_rows(100));
  };
  auto capped = pipeline_dispatch(f.p, make_request(sql_query("select * from t")));
  ASSERT_TRUE(capped);
  EXPECT_EQ(std::get<protocol::ResponseRows>(capped->data).rows.size(), 10u);
  EXPECT_EQ(capped->diagnostics.warnings, std::vector<std::string>{"result truncated to 10 of 100 rows"});

  // SQL cap first, export cap second; toon output is rendered and redacted.
  f.p.settings.max_sql_rows = 1500;
  f.p.settings.max_export_rows = 1000;
  f.sql->answer = [](const protocol::QuorvynRequest& r) -> base::Result<protocol::QuorvynResponse> {
    return protocol::response_success(r.request_id, numbered_rows(2000));
  };
  auto toon = make_request(sql_query("select * from t"));
  toon.options.output = model::OutputFormat::Toon;
  auto shaped = pipeline_dispatch(f.p, std::move(toon));
  ASSERT_TRUE(shaped);
  EXPECT_EQ(shaped->diagnostics.warnings, (std::vector<std::string>{"result truncated to 1500 of 2000 rows",
                                                                    "TOON export truncated to 1000 of 1500 rows"}));
  const auto* text = std::get_if<protocol::ResponseToon>(&shaped->data);
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->text.starts_with("rows[1000]{id,password}")) << text->text.substr(0, 40);
  EXPECT_EQ(text->text.find("secret"), std::string::npos);

  f.p.settings.slow_query_ms = 1;
  f.sql->answer = [](const protocol::QuorvynRequest& r) -> base::Result<protocol::QuorvynResponse> {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return protocol::response_success(r.request_id, protocol::ResponseEmpty{});
  };
  auto slow = pipeline_dispatch(f.p, make_request(sql_query("select 1")));
  ASSERT_TRUE(slow);
  ASSERT_EQ(slow->diagnostics.warnings.size(), 1u);
  EXPECT_TRUE(slow->diagnostics.warnings[0].starts_with("slow query: ")) << slow->diagnostics.warnings[0];
  EXPECT_TRUE(slow->diagnostics.warnings[0].ends_with(" ms (threshold 1 ms)"));
}

TEST(PipelineDispatchTest, FailedReplicationAppendsAreCountedNotReturned) {
  DispatchFixture f;
  f.install_components();
  f.replication_results = {base::fail(base::EngineError::storage("log full")), base::Status{},
                           base::fail(base::EngineError::storage("again"))};
  auto answered = pipeline_dispatch(f.p, make_request(sql_exec("update t set a = 1")));
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, protocol::ResponseStatus::Ok);
  EXPECT_EQ(f.p.replication_lost.load(), 2u);

  // A read keeps no replication input.
  f.journal.clear();
  ASSERT_TRUE(pipeline_dispatch(f.p, make_request(sql_query("select 1"))));
  for (const auto& stage : f.journal) EXPECT_FALSE(stage.starts_with("replication"));
}

}  // namespace
}  // namespace quorvyn::core

namespace quorvyn::core {
namespace {

// Many threads share one pipeline and one cache store; a read that starts
// after a thread's own write finished must never be answered with a result
// older than that write, whether it comes from the module or the cache.
TEST(PipelineDispatchConcurrencyTest, CachedReadsNeverPrecedeACompletedWrite) {
  Pipeline p(quiet_settings());
  p.authorizer = pipeline_allow_all_authorizer();
  auto store = std::make_shared<MemoryQueryCacheStore>();
  p.query_cache = store;
  std::atomic<int> version{0};
  std::atomic<int> entries{0};
  p.telemetry_observer = [&](const TelemetryEntry&) { entries.fetch_add(1); };
  auto journal = std::make_shared<ModuleJournal>();
  auto module = std::make_unique<FakeModule>(ModuleKind::Sql, journal);
  module->answer = [&](const protocol::QuorvynRequest& r) -> base::Result<protocol::QuorvynResponse> {
    bool write = std::holds_alternative<model::SqlExec>(std::get<model::SqlOp>(r.op));
    int seen = write ? version.fetch_add(1) + 1 : version.load();
    return protocol::response_success(r.request_id, protocol::ResponseRows{{"v"}, {{std::to_string(seen)}}});
  };
  ASSERT_TRUE(pipeline_register_module(p.registry, std::move(module)));

  constexpr int kThreads = 4;
  constexpr int kRounds = 60;
  std::atomic<int> stale{0};
  std::atomic<int> failures{0};
  auto value_of = [](const protocol::QuorvynResponse& r) {
    return std::stoi(std::get<protocol::ResponseRows>(r.data).rows.at(0).at(0));
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        std::string id = std::to_string(t) + "-" + std::to_string(i);
        int written = 0;
        if (i % 3 == 0) {
          auto w = pipeline_dispatch(p, make_request(sql_exec("update t set a = 1"), "w" + id));
          if (!w) {
            failures.fetch_add(1);
            continue;
          }
          written = value_of(*w);
        }
        for (int k = 0; k < 2; ++k) {
          auto q = make_request(sql_query("select a from t"), "q" + id);
          q.options.cache = read_through();
          auto read = pipeline_dispatch(p, std::move(q));
          if (!read) {
            failures.fetch_add(1);
          } else if (value_of(*read) < written) {
            stale.fetch_add(1);
          }
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(stale.load(), 0);
  EXPECT_EQ(entries.load(), kThreads * (kRounds / 3 + 2 * kRounds));
}

}  // namespace
}  // namespace quorvyn::core
