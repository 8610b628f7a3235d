#include "core/pipeline/entry.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/pipeline/cross_model_registry.h"
#include "core/pipeline/guards.h"
#include "core/pipeline/pipeline_fakes.h"
#include "core/pipeline/telemetry.h"

namespace quorvyn::core {
namespace {

using pipeline_test::FakeModule;
using pipeline_test::make_request;
using pipeline_test::ModuleJournal;
using pipeline_test::sql_exec;
using pipeline_test::sql_query;

TEST(DatabaseStatementTest, ShapesAndNames) {
  struct Case {
    std::string sql;
    std::optional<std::string> target;
  };
  const Case cases[] = {
      {"CREATE DATABASE Shop;", "Shop"},
      {"drop   database\tIF EXISTS x-1 ;;", "x-1"},
      {"  create database if not exists new_db  ", "new_db"},
      {"Drop Database old", "old"},
      {"create database if not exists a.b", std::nullopt},  // the dot is not allowed
      {"create database", std::nullopt},
      {"create database x y", std::nullopt},
      {"create database if exists x", std::nullopt},
      {"drop database if not exists x", std::nullopt},
      {"create schema x", std::nullopt},
      {"create database магазин", std::nullopt},   // matches the shape, fails the name check
      {"create\u3000database\u00a0wide", "wide"},  // Unicode white space separates words
      {"drop database x; ;", std::nullopt},        // a blank between semicolons stops the removal
      {"create database Ｓhop", std::nullopt},     // a full-width letter is not ASCII
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pipeline_database_statement_target(c.sql), c.target) << c.sql;
  }
}

struct EntryFixture {
  std::shared_ptr<ModuleJournal> journal = std::make_shared<ModuleJournal>();
  std::vector<TelemetryEntry> entries;
  CrossModelRegistry cross;
  Pipeline p{PipelineSettings{}};

  EntryFixture() {
    p.authorizer = pipeline_allow_all_authorizer();
    p.cross_model = &cross;
    p.telemetry_observer = [this](const TelemetryEntry& e) { entries.push_back(e); };
    EXPECT_TRUE(pipeline_register_module(p.registry, std::make_unique<FakeModule>(ModuleKind::Sql, journal)));
  }
};

TEST(PipelineEntryTest, ExecOfADatabaseStatementRunsInTheNamedDatabase) {
  EntryFixture f;
  ASSERT_TRUE(pipeline_execute(f.p, make_request(sql_exec("CREATE DATABASE Shop;"), "e1", "main")));
  ASSERT_TRUE(pipeline_execute(f.p, make_request(sql_query("CREATE DATABASE Shop;"), "q1", "main")));
  ASSERT_TRUE(pipeline_execute(f.p, make_request(sql_exec("create database if not exists a.b"), "e2", "main")));
  EXPECT_EQ(f.journal->events,
            (std::vector<std::string>{"execute sql e1 Shop", "execute sql q1 main", "execute sql e2 main"}));
  // Successes leave their telemetry in the dispatcher only.
  EXPECT_EQ(f.entries.size(), 3u);
}

TEST(PipelineEntryTest, CrossModelTransactionHoldsBackTouchingRequests) {
  EntryFixture f;
  f.p.settings.cross_model_wait_ms = 50;
  auto held = f.cross.begin(pipeline_request_footprint("main", sql_exec("update users set a = 1")));
  ASSERT_TRUE(held);
  EXPECT_FALSE(f.cross.begin(pipeline_request_footprint("main", sql_query("select * from users"))));

  // Another table runs at once.
  ASSERT_TRUE(pipeline_execute(f.p, make_request(sql_query("select * from orders"), "q1")));

  auto timed_out = pipeline_execute(f.p, make_request(sql_query("select * from users"), "q2"));
  ASSERT_FALSE(timed_out);
  EXPECT_EQ(timed_out.error(), base::EngineError::timeout("a cross-model transaction holds an object this request "
                                                          "touches; retry once it finishes"));
  ASSERT_EQ(f.entries.size(), 2u);
  EXPECT_EQ(f.entries[1].route, "refused:timeout");
  EXPECT_EQ(f.entries[1].request_id, "q2");
  EXPECT_EQ(f.journal->events, std::vector<std::string>{"execute sql q1 main"});

  // A release during the wait lets the request through.
  f.p.settings.cross_model_wait_ms = 5000;
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    f.cross.end(*held);
  });
  auto waited = pipeline_execute(f.p, make_request(sql_query("select * from users"), "q3"));
  releaser.join();
  ASSERT_TRUE(waited);
  EXPECT_EQ(f.journal->events.back(), "execute sql q3 main");
  EXPECT_FALSE(f.cross.any_active());
}

}  // namespace
}  // namespace quorvyn::core
