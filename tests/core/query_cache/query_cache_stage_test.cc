#include "core/query_cache/query_cache_stage.h"

#include <gtest/gtest.h>

#include "core/query_cache/sql_session_flag.h"
#include "protocol/validation.h"

namespace quorvyn::core {
namespace {

using protocol::QuorvynResponse;
using protocol::ResponseRows;

struct NoReach final : SqlWriteReach {
  bool reaches_other_tables(std::string_view, std::string_view) const override { return false; }
};

model::RequestOp query(std::string sql) { return model::SqlOp{model::SqlQuery{std::move(sql), {}}}; }
model::RequestOp exec(std::string sql) { return model::SqlOp{model::SqlExec{std::move(sql), {}}}; }

// A small pipeline around the cache stage with a fake module that answers
// with a row count of how often it ran.
struct Harness {
  std::shared_ptr<MemoryQueryCacheStore> store = std::make_shared<MemoryQueryCacheStore>();
  QueryCacheSettings settings{true, 5000, true, std::make_shared<NoReach>()};
  int module_runs = 0;
  std::uint64_t now_ms = 1000;

  model::CachePolicy read_through() const {
    return {model::CachePolicy::Mode::ReadThrough, 5000, model::CacheScope::Database};
  }

  QueryCacheRun start(const model::RequestOp& op, model::CachePolicy policy) {
    QueryCacheKeyInput in;
    in.database = "main";
    in.policy = policy;
    auto plan = query_cache_plan(in, op, settings);
    EXPECT_TRUE(plan.has_value());
    return QueryCacheRun(store, std::move(*plan), "main");
  }

  QuorvynResponse module_answer(std::string_view request_id) {
    ++module_runs;
    auto r = protocol::response_success(request_id, ResponseRows{{"n"}, {{std::to_string(module_runs)}}});
    return r;
  }

  QuorvynResponse run(const model::RequestOp& op, model::CachePolicy policy, std::string_view request_id) {
    auto run = start(op, policy);
    if (auto hit = run.lookup(request_id, now_ms, 7)) return *hit;
    run.begin();
    auto r = module_answer(request_id);
    r.diagnostics.cache = std::string(run.label());
    run.finish(r, now_ms);
    return r;
  }
};

TEST(QueryCacheStage, HitCarriesTheCurrentRequestIdAndTheHitLabel) {
  Harness h;
  auto first = h.run(query("select count(id) from Users;"), h.read_through(), "r1");
  EXPECT_EQ(first.diagnostics.cache, "miss");
  auto second = h.run(query("select count(id) from Users;"), h.read_through(), "r2");
  EXPECT_EQ(h.module_runs, 1);
  EXPECT_EQ(second.request_id, "r2");
  EXPECT_EQ(second.diagnostics.cache, "hit");
  EXPECT_EQ(second.diagnostics.elapsed_ms, 7u);
  EXPECT_EQ(second.data, first.data);
}

TEST(QueryCacheStage, InsertIntoTheTableInvalidatesAndOtherTablesDoNot) {
  Harness h;
  const auto q = query("select count(id) from Users;");
  h.run(q, h.read_through(), "r1");
  h.run(exec("INSERT INTO orders VALUES (1)"), {}, "w1");
  h.run(q, h.read_through(), "r2");
  EXPECT_EQ(h.module_runs, 2);  // the write itself ran; the read hit
  h.run(exec("INSERT INTO USERS VALUES (1)"), {}, "w2");
  auto after = h.run(q, h.read_through(), "r3");
  EXPECT_EQ(after.diagnostics.cache, "miss");
  EXPECT_EQ(h.module_runs, 4);
}

TEST(QueryCacheStage, ReadOverlappingAnInFlightWriteIsNotStored) {
  Harness h;
  const auto q = query("select * from t");
  auto write = h.start(exec("insert into other values (1)"), {});
  write.begin();  // the write is in flight
  h.run(q, h.read_through(), "r1");
  EXPECT_EQ(h.store->entry_count(), 0u);
  write.end_write();
  // A read whose snapshot predates the write's end stores nothing either.
  auto read = h.start(q, h.read_through());
  read.begin();
  auto w2 = h.start(exec("insert into other values (2)"), {});
  w2.begin();
  w2.end_write();
  read.finish(h.module_answer("r2"), h.now_ms);
  EXPECT_EQ(h.store->entry_count(), 0u);
  h.run(q, h.read_through(), "r3");
  EXPECT_EQ(h.store->entry_count(), 1u);
}

TEST(QueryCacheStage, RefreshBypassExpiryAndFailedAnswers) {
  Harness h;
  const auto q = query("select * from t");
  auto refresh = h.read_through();
  refresh.mode = model::CachePolicy::Mode::Refresh;
  EXPECT_EQ(h.run(q, refresh, "a").diagnostics.cache, "refresh");
  EXPECT_EQ(h.run(q, refresh, "b").diagnostics.cache, "refresh");  // never looks up
  EXPECT_EQ(h.run(q, h.read_through(), "c").diagnostics.cache, "hit");
  EXPECT_EQ(h.run(q, {model::CachePolicy::Mode::Bypass, 0, {}}, "d").diagnostics.cache, "bypass");
  EXPECT_EQ(h.module_runs, 3);

  h.now_ms += 5000;  // now reaches expires_at_ms
  EXPECT_EQ(h.run(q, h.read_through(), "e").diagnostics.cache, "miss");

  auto zero = h.read_through();
  zero.ttl_ms = 0;
  const auto q2 = query("select * from u");
  h.run(q2, zero, "f");
  EXPECT_EQ(h.run(q2, zero, "g").diagnostics.cache, "miss");  // stored already expired

  // A non-ok answer is neither stored nor used to invalidate.
  const auto q3 = query("select * from v");
  auto run = h.start(q3, h.read_through());
  run.begin();
  auto failed = h.module_answer("h");
  failed.status = protocol::ResponseStatus::Error;
  run.finish(failed, h.now_ms);
  EXPECT_EQ(h.run(q3, h.read_through(), "i").diagnostics.cache, "miss");
}

TEST(QueryCacheStage, AdministrativeWritesDropEverythingLiteralsSurviveTableWrites) {
  Harness h;
  h.run(query("SELECT 1"), h.read_through(), "a");
  h.run(exec("delete from t"), {}, "w");
  EXPECT_EQ(h.run(query("SELECT 1"), h.read_through(), "b").diagnostics.cache, "hit");
  h.run(model::AdminOp{model::AdminTwoPcForceResolve{}}, {}, "adm");
  EXPECT_EQ(h.run(query("SELECT 1"), h.read_through(), "c").diagnostics.cache, "miss");
}

TEST(QueryCacheStage, DefaultSqlPolicyAndTheSessionFlag) {
  Harness h;
  model::RequestOptions opts;
  query_cache_apply_default_policy(opts, query("select * from t"), h.settings, true);
  EXPECT_EQ(opts.cache.mode, model::CachePolicy::Mode::ReadThrough);
  EXPECT_EQ(opts.cache.scope, model::CacheScope::Database);
  EXPECT_EQ(opts.cache.ttl_ms, 5000u);

  for (const auto& op : {exec("select * from t"), query("select now()")}) {
    model::RequestOptions o;
    query_cache_apply_default_policy(o, op, h.settings, true);
    EXPECT_EQ(o.cache.mode, model::CachePolicy::Mode::Disabled);
  }
  model::RequestOptions no_store;
  query_cache_apply_default_policy(no_store, query("select * from t"), h.settings, false);
  EXPECT_EQ(no_store.cache.mode, model::CachePolicy::Mode::Disabled);

  SqlSessionFlagScope session(true);
  model::RequestOptions in_session;
  query_cache_apply_default_policy(in_session, query("select * from t"), h.settings, true);
  EXPECT_EQ(in_session.cache.mode, model::CachePolicy::Mode::Disabled);
  // An explicit policy inside a session neither reads nor fills.
  h.run(query("select * from t"), h.read_through(), "a");
  EXPECT_EQ(h.run(query("select * from t"), h.read_through(), "b").diagnostics.cache, "miss");
  EXPECT_EQ(h.store->entry_count(), 0u);
}

TEST(QueryCacheStage, WriteUnderReadThroughIsRefused) {
  Harness h;
  QueryCacheKeyInput in;
  in.database = "main";
  in.policy = h.read_through();
  auto plan = query_cache_plan(in, exec("delete from t"), h.settings);
  ASSERT_FALSE(plan);
  EXPECT_EQ(protocol::proto_validation_kind(plan.error()), protocol::RequestValidationError::Kind::WriteNotCacheable);
}

TEST(QueryCacheEntry, JsonRoundTripAndUnreadableEntries) {
  CachedQueryResult e;
  e.response = protocol::response_success("r1", ResponseRows{{"a"}, {{"1"}}});
  e.response.diagnostics.cache = "miss";
  e.dependencies = {CacheDependency::sql_table("users"), CacheDependency::sql_any_table(),
                    CacheDependency::document_collection("c"), CacheDependency::graph("g"), CacheDependency::literal()};
  e.created_at_ms = 10;
  e.expires_at_ms = 9223372036854775807;
  e.cache_key = "k|x";
  const auto text = cached_query_result_write_json(e);
  EXPECT_NE(
      text.find(
          R"("dependencies":[{"SqlTable":"users"},"SqlAnyTable",{"DocumentCollection":"c"},{"Graph":"g"},"Literal"],"created_at_ms":10,"expires_at_ms":9223372036854775807,"cache_key":"k|x"})"),
      std::string::npos)
      << text;
  EXPECT_EQ(text.rfind(R"({"response":{"request_id":"r1")", 0), 0u) << text;
  auto back = cached_query_result_read_json(text);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, e);
  for (std::string_view bad : {"[]", R"({"response":1})", R"({"response":{},"dependencies":["Nope"]})"}) {
    EXPECT_FALSE(cached_query_result_read_json(bad)) << bad;
  }
}

}  // namespace
}  // namespace quorvyn::core
