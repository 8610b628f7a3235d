#include "core/pipeline/module_registry.h"

#include <gtest/gtest.h>

#include "core/pipeline/pipeline.h"
#include "core/pipeline/pipeline_fakes.h"
#include "protocol/validation.h"

namespace quorvyn::core {
namespace {

using pipeline_test::FakeModule;
using pipeline_test::make_request;
using pipeline_test::ModuleJournal;
using pipeline_test::RecordingLogSink;
using pipeline_test::sql_query;

struct RegistryFixture {
  std::shared_ptr<ModuleJournal> journal = std::make_shared<ModuleJournal>();
  std::shared_ptr<RecordingLogSink> sink = std::make_shared<RecordingLogSink>();
  ModuleRegistry registry;

  RegistryFixture() { registry.log = sink; }
  FakeModule* add(ModuleKind kind) {
    auto m = std::make_unique<FakeModule>(kind, journal);
    FakeModule* raw = m.get();
    EXPECT_TRUE(pipeline_register_module(registry, std::move(m)).has_value());
    return raw;
  }
};

TEST(ModuleRegistryTest, SecondModuleOfOneKindIsRefusedAndDestroyed) {
  RegistryFixture f;
  f.add(ModuleKind::Sql);
  std::weak_ptr<int> alive;
  auto owned = std::make_shared<int>(1);
  alive = owned;
  struct Holder : FakeModule {
    Holder(std::shared_ptr<ModuleJournal> j, std::shared_ptr<int> o) : FakeModule(ModuleKind::Sql, j), own(o) {}
    std::shared_ptr<int> own;
  };
  auto second = std::make_unique<Holder>(f.journal, std::move(owned));
  auto refused = pipeline_register_module(f.registry, std::move(second));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), base::EngineError::Kind::Module);
  EXPECT_EQ(refused.error().message(),
            "a module of kind `sql` is already registered; the registry dispatches by kind, so a second one could "
            "never serve a request and would only hold its resources");
  EXPECT_TRUE(alive.expired());
  EXPECT_EQ(f.registry.modules.size(), 1u);

  // The logged form only warns.
  pipeline_register_module_logged(f.registry, std::make_unique<FakeModule>(ModuleKind::Sql, f.journal));
  pipeline_register_module_logged(f.registry, std::make_unique<FakeModule>(ModuleKind::Graph, f.journal));
  ASSERT_EQ(f.sink->lines.size(), 1u);
  EXPECT_EQ(f.sink->lines[0].level, config::LogLevel::Warn);
  EXPECT_EQ(f.sink->lines[0].target, "module");
  EXPECT_EQ(f.sink->lines[0].message, "module error: " + refused.error().message());
  EXPECT_EQ(pipeline_module_kinds(f.registry), (std::vector<ModuleKind>{ModuleKind::Sql, ModuleKind::Graph}));
}

TEST(ModuleRegistryTest, FailedStartStopsEarlierModulesInReverse) {
  RegistryFixture f;
  f.add(ModuleKind::Sql);
  FakeModule* b = f.add(ModuleKind::Document);
  FakeModule* c = f.add(ModuleKind::Cache);
  c->fail_start = true;
  b->fail_stop = true;  // a failing stop does not end the rollback

  auto started = pipeline_start_modules(f.registry, ModuleContext{"n1", "eu", 64});
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), base::EngineError::module("boom"));
  EXPECT_EQ(f.journal->events,
            (std::vector<std::string>{"start sql", "start document", "start cache", "stop document", "stop sql"}));
  EXPECT_EQ(b->started_with.node_id, "n1");
  EXPECT_EQ(b->started_with.number, 64u);
  for (const auto& m : f.registry.modules) EXPECT_FALSE(m->is_running());
  EXPECT_EQ(f.registry.modules.size(), 3u);

  ASSERT_EQ(f.sink->lines.size(), 2u);
  EXPECT_EQ(f.sink->lines[0].level, config::LogLevel::Error);
  EXPECT_EQ(f.sink->lines[0].message, "module `document` failed to stop while rolling back a partial" +
                                          std::string(30, ' ') +
                                          "startup (module error: stuck); it may still hold resources");
  EXPECT_EQ(f.sink->lines[1].message,
            "module `cache` failed to start (module error: boom); the 2 module(s) started "
            "before it" +
                std::string(22, ' ') + "were stopped again, so the registry holds nothing");
}

TEST(ModuleRegistryTest, EmptyRegistryStartsAndListsNothing) {
  RegistryFixture f;
  EXPECT_TRUE(pipeline_start_modules(f.registry, ModuleContext{}).has_value());
  EXPECT_TRUE(pipeline_enabled_module_kinds(f.registry).empty());
}

TEST(ModuleRouterTest, RoutesByFamilyAndRefusesMissingOrSwitchedOffKinds) {
  RegistryFixture f;
  f.add(ModuleKind::Sql);
  f.add(ModuleKind::Cache);
  f.add(ModuleKind::Cluster);
  f.registry.switches = std::make_shared<ModuleSwitches>();
  f.registry.switches->set(ModuleKind::Cache, false);
  EXPECT_EQ(pipeline_enabled_module_kinds(f.registry), (std::vector<ModuleKind>{ModuleKind::Sql, ModuleKind::Cluster}));

  auto sql = pipeline_module_route(f.registry, make_request(sql_query("select 1"), "q1"));
  ASSERT_TRUE(sql);
  EXPECT_EQ(f.journal->events.back(), "execute sql q1 main");

  auto twopc = pipeline_module_route(f.registry, make_request(model::TwoPcOp{model::TwoPcCommit{"t"}}, "t1"));
  ASSERT_TRUE(twopc);
  EXPECT_EQ(f.journal->events.back(), "execute cluster t1 main");
  auto admin = pipeline_module_route(f.registry, make_request(model::AdminOp{model::AdminPing{}}, "a1"));
  ASSERT_TRUE(admin);
  EXPECT_EQ(f.journal->events.back(), "execute cluster a1 main");

  std::size_t before = f.journal->events.size();
  auto off = pipeline_module_route(f.registry, make_request(model::CacheOp{}, "c1"));
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error().kind(), base::EngineError::Kind::InvalidRequest);
  EXPECT_EQ(off.error().message(),
            "module `cache` is switched off (turn it on in Studio → Engines or via /admin/modules)");
  auto none = pipeline_module_route(f.registry, make_request(model::GraphOp{}, "g1"));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "no module registered for kind `graph` (is it enabled in config?)");
  EXPECT_EQ(f.journal->events.size(), before);  // refused before any module saw them
}

TEST(RouteTargetTest, RegionHintsAndModuleAvailability) {
  Pipeline p(PipelineSettings{});
  auto journal = std::make_shared<ModuleJournal>();
  ASSERT_TRUE(pipeline_register_module(p.registry, std::make_unique<FakeModule>(ModuleKind::Sql, journal)));
  config::RegionEndpoint eu;
  eu.endpoint = "eu.example:8427";
  p.regions = pipeline_region_directory_new("local", {{"eu", eu}});

  auto plain = pipeline_route_target(p, make_request(sql_query("select 1")));
  ASSERT_TRUE(plain);
  EXPECT_EQ(route_label(*plain), "local_module:sql");

  auto own = make_request(sql_query("select 1"));
  own.region_hint = "local";  // the node's own region is no hint
  EXPECT_EQ(pipeline_route_target(p, own).value(), Route{RouteLocalModule{ModuleKind::Sql}});

  auto remote = make_request(sql_query("select 1"));
  remote.region_hint = "eu";
  auto target = pipeline_route_target(p, remote);
  ASSERT_TRUE(target);
  EXPECT_EQ(route_label(*target), "remote_region:eu.example:8427");
  auto answered = pipeline_route_region(p, *target, std::move(remote));
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->status, protocol::ResponseStatus::NotImplemented);
  EXPECT_EQ(answered->request_id, "r1");
  EXPECT_EQ(answered->data,
            protocol::ResponseData{protocol::ResponseMessage{"remote region routing not implemented yet (target "
                                                             "eu.example:8427)"}});
  EXPECT_TRUE(journal->events.empty());

  auto unknown = make_request(sql_query("select 1"));
  unknown.region_hint = "mars";
  auto refused = pipeline_route_target(p, unknown);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), protocol::RequestValidationError::unknown_region("mars").to_engine_error());

  auto missing = pipeline_route_target(p, make_request(model::VectorOp{}));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(),
            "module `vector` is not enabled (switched off or not configured — turn it on in Studio → Engines or "
            "`[modules]`)");

  auto rejected = pipeline_route_region(p, Route{RouteReject{"no"}}, make_request(sql_query("select 1")));
  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error(), base::EngineError::invalid_request("no"));
}

TEST(RouteLabelTest, LabelsAndModules) {
  EXPECT_EQ(route_label(Route{RouteLocalCache{}}), "local_cache");
  EXPECT_EQ(route_label(Route{RouteLocalModule{ModuleKind::Llm}}), "local_module:llm");
  EXPECT_EQ(route_label(Route{RouteReject{"why"}}), "reject:why");
  EXPECT_EQ(route_module(Route{RouteLocalCache{}}), ModuleKind::Cache);
  EXPECT_EQ(route_module(Route{RouteRemoteRegion{"x"}}), std::nullopt);
  EXPECT_EQ(pipeline_default_region_name(), "local");
}

}  // namespace
}  // namespace quorvyn::core
