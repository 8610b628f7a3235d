#include "core/query_cache/query_cache_policy.h"

#include <gtest/gtest.h>

#include "core/query_cache/sql_scan.h"
#include "protocol/validation.h"

namespace quorvyn::core {
namespace {

using Dep = CacheDependency;
using Deps = std::vector<Dep>;

model::RequestOp query(std::string sql) { return model::SqlOp{model::SqlQuery{std::move(sql), {}}}; }
model::RequestOp exec(std::string sql) { return model::SqlOp{model::SqlExec{std::move(sql), {}}}; }

// The SQL layer's answer for tests: only the listed tables reach others.
struct FakeReach final : SqlWriteReach {
  std::vector<std::string> reaching;
  bool reaches_other_tables(std::string_view, std::string_view table) const override {
    return std::find(reaching.begin(), reaching.end(), table) != reaching.end();
  }
};

TEST(QueryCacheLexer, TokenKindsCommentsAndUnterminatedConstructs) {
  using K = SqlToken::Kind;
  auto t = query_cache_lex_sql("SELECT a_1,'it''s' -- note\n\"Q\" [b] `c` /**/ x\xE2\x80\x83y");
  std::vector<K> kinds;
  for (const auto& tok : t) kinds.push_back(tok.kind);
  EXPECT_EQ(kinds, (std::vector<K>{K::Word, K::Word, K::Symbol, K::StringLiteral, K::Quoted, K::Quoted, K::Quoted,
                                   K::Word, K::Word}));
  EXPECT_EQ(t[1].text, "a_1");
  EXPECT_EQ(t[8].text, "y");  // U+2003 is white space
  for (std::string_view unterminated : {"select 'abc", "select /*/ x", "select \"abc", "select [abc"}) {
    auto u = query_cache_lex_sql(unterminated);
    ASSERT_FALSE(u.empty());
    EXPECT_EQ(u.back().kind, K::Quoted) << unterminated;
    EXPECT_EQ(u.size(), 2u) << unterminated;
  }
}

TEST(QueryCacheLexer, NameAfterKeyword) {
  auto name = [](std::string_view sql, std::string_view kw) {
    return query_cache_name_after_keyword(query_cache_lex_sql(sql), kw);
  };
  EXPECT_EQ(name("DROP TABLE IF EXISTS Users", "table"), "users");
  EXPECT_EQ(name("create table if not exists T2 (a int)", "TABLE"), "t2");
  EXPECT_EQ(name("DROP TABLE IF t", "table"), std::nullopt);
  EXPECT_EQ(name("insert values", "into"), std::nullopt);
}

TEST(QueryCacheVolatile, ClockRandomSequencesUserAndUserFunctions) {
  struct Case {
    std::string_view sql;
    bool is_volatile;
  };
  const Case cases[] = {
      {"select now()", true},
      {"select 1now", true},  // a digit never starts a word
      {"select 'now' as t", false},
      {"select 'it''s now'", false},
      {"select \"now\" from t", true},  // quoted names are not skipped
      {"select CURRENT_TIMESTAMP", true},
      {"select nextval('s')", true},
      {"select currval('s'), setval('s', 1)", true},
      {"select current_user", true},
      {"select my_func(id) from t", true},
      {"select \"MyFunc\" (id) from t", true},
      {"select count(id) from Users;", false},
      {"select lower(name), coalesce(a, b) from t where id in (1, 2)", false},
      {"select nowhere from t", false},
  };
  for (const auto& c : cases) EXPECT_EQ(query_cache_sql_is_volatile(c.sql), c.is_volatile) << c.sql;
}

TEST(QueryCacheCacheable, OnlyPlainSqlQueries) {
  EXPECT_TRUE(query_cache_is_cacheable(query("select * from t")));
  EXPECT_FALSE(query_cache_is_cacheable(query("select now()")));
  EXPECT_FALSE(query_cache_is_cacheable(query("select * from t where id = 1 FOR UPDATE")));
  EXPECT_FALSE(query_cache_is_cacheable(query("select * from t for share")));
  EXPECT_FALSE(query_cache_is_cacheable(exec("select * from t")));
  EXPECT_FALSE(query_cache_is_cacheable(model::AdminOp{}));
}

TEST(QueryCacheDependencies, ReadsOfSqlQueries) {
  const Deps any{Dep::sql_any_table()};
  struct Case {
    std::string_view sql;
    Deps want;
  };
  const Case cases[] = {
      {"SELECT 1", {Dep::literal()}},
      {"select count(id) from Users;", {Dep::sql_table("users")}},
      {"select * from t where a = 1 order by a", {Dep::sql_table("t")}},
      {"select * from t LIMIT 3", {Dep::sql_table("t")}},
      {"select * from t x", any},
      {"select * from a join b on a.id = b.id", any},
      {"select * from s.t", any},
      {"select * from \"T\"", any},
      {"select * from a, b", any},
      {"select * from (select * from t) q", any},
      {"select * from t; select 1", any},
      {"select now() from t", any},
      {"select * from t /* open", any},
      {"with q as (select 1) select * from q", any},
      {"select 1 union select 2", any},
  };
  for (const auto& c : cases) EXPECT_EQ(query_cache_read_dependencies(query(std::string(c.sql))), c.want) << c.sql;
}

TEST(QueryCacheDependencies, WritesOfSqlStatementsWithTheCatalogsWord) {
  FakeReach reach;
  reach.reaching = {"orders"};
  const Deps all{};
  const Deps any{Dep::sql_any_table()};
  struct Case {
    std::string_view sql;
    std::optional<Deps> want;
  };
  const Case cases[] = {
      {"INSERT INTO USERS VALUES (1)", Deps{Dep::sql_table("users")}},
      {"insert into app.Users values (1)", Deps{Dep::sql_table("users")}},
      {"update t set a = 1", Deps{Dep::sql_table("t")}},
      {"delete from t where a = 1", Deps{Dep::sql_table("t")}},
      {"truncate t", Deps{Dep::sql_table("t")}},
      {"truncate table t", Deps{Dep::sql_table("t")}},
      {"DROP TABLE IF EXISTS t", Deps{Dep::sql_table("t")}},
      {"create table t2 (a int)", Deps{Dep::sql_table("t2")}},
      {"CREATE UNIQUE INDEX i ON T (c)", Deps{Dep::sql_table("t")}},
      {"create index i on t (c)", Deps{Dep::sql_table("t")}},
      // The catalog says orders has triggers or foreign-key actions.
      {"delete from orders", any},
      // The text itself reaches further.
      {"drop table a, b", any},
      {"truncate t cascade", any},
      {"update a, b set a.x = b.x", any},
      {"delete from a, b", any},
      // ONLY is not the table; tables before FROM are the ones deleted from.
      {"update only t set a = 1", Deps{Dep::sql_table("t")}},
      {"delete from only s.t", Deps{Dep::sql_table("t")}},
      {"truncate table only t", Deps{Dep::sql_table("t")}},
      {"delete t2 from t1 join t2 on t1.id = t2.id", all},
      // Unknown target: every entry of the database goes.
      {"ALTER TABLE t ADD c INT", all},
      {"DROP TABLE IF t", all},
      {"select * from t", all},
      {"insert into \"T\" values (1)", all},
      {"insert into a values (1); delete from b", all},
      {"with x as (delete from b returning *) insert into a select * from x", all},
      {"", all},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(query_cache_write_dependencies(exec(std::string(c.sql)), "db", &reach), c.want) << c.sql;
  }
}

TEST(QueryCacheDependencies, WithoutTheCatalogANamedWriteDropsEverySqlEntry) {
  EXPECT_EQ(query_cache_write_dependencies(exec("insert into users values (1)")), Deps{Dep::sql_any_table()});
  EXPECT_EQ(query_cache_write_dependencies(model::AdminOp{}), Deps{});
  EXPECT_EQ(query_cache_write_dependencies(model::CacheOp{}), std::nullopt);
}

TEST(QueryCacheOverlap, KindsMeetOnlyTheirOwnModel) {
  const Dep users = Dep::sql_table("users");
  const Dep orders = Dep::sql_table("orders");
  const Dep any = Dep::sql_any_table();
  const Dep lit = Dep::literal();
  const Dep coll = Dep::document_collection("users");
  const Dep graph = Dep::graph("users");
  struct Case {
    Dep entry, write;
    bool meet;
  };
  const Case cases[] = {
      {users, users, true}, {users, orders, false}, {users, any, true},   {any, orders, true},
      {any, any, true},     {lit, any, false},      {lit, lit, true},     {coll, users, false},
      {coll, coll, true},   {graph, coll, false},   {graph, graph, true}, {Dep::graph("g2"), graph, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(query_cache_dependencies_overlap({c.entry}, {c.write}), c.meet)
        << static_cast<int>(c.entry.kind) << c.entry.name << " vs " << static_cast<int>(c.write.kind) << c.write.name;
  }
  EXPECT_FALSE(query_cache_dependencies_overlap({users}, {}));
}

TEST(QueryCacheStatus, ModesAndWrites) {
  model::CachePolicy p;
  EXPECT_EQ(query_cache_status(false, p), CacheStatus::Disabled);
  EXPECT_EQ(query_cache_status(true, p), CacheStatus::Disabled);
  p.mode = model::CachePolicy::Mode::Bypass;
  EXPECT_EQ(query_cache_status(true, p), CacheStatus::Bypass);
  p.mode = model::CachePolicy::Mode::ReadThrough;
  EXPECT_EQ(query_cache_status(false, p), CacheStatus::Miss);
  auto w = query_cache_status(true, p);
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error().kind(), base::EngineError::Kind::Validation);
  EXPECT_EQ(protocol::proto_validation_kind(w.error()), protocol::RequestValidationError::Kind::WriteNotCacheable);
  p.mode = model::CachePolicy::Mode::Refresh;
  EXPECT_EQ(query_cache_status(false, p), CacheStatus::Refresh);
  EXPECT_FALSE(query_cache_status(true, p));
  EXPECT_EQ(cache_status_label(CacheStatus::Miss), "miss");
}

TEST(QueryCacheKey, LayoutAndScopes) {
  model::Principal alice{"alice", {"writer", "reader", "reader"}, {{"shop", {"z", "a"}}}};
  QueryCacheKeyInput in;
  in.database = "shop";
  in.principal = &alice;
  in.format = model::OutputFormat::Toon;
  in.policy = {model::CachePolicy::Mode::ReadThrough, 1000, model::CacheScope::Database};
  in.region_id = "eu";
  const auto op = query("select 1");
  auto key = query_cache_key(in, op, true);
  ASSERT_TRUE(key);
  EXPECT_EQ(
      *key,
      R"(shop|roles=reader,reader,writer|grants=a,z|fmt=toon|redacted=true|op={"Sql":{"Query":{"sql":"select 1"}}})");
  // Parameters are part of the op, so different values never share an entry.
  model::RequestOp with_one = model::SqlOp{model::SqlQuery{"select $1", {1}}};
  model::RequestOp with_two = model::SqlOp{model::SqlQuery{"select $1", {2}}};
  EXPECT_NE(query_cache_key(in, with_one, true), query_cache_key(in, with_two, true));

  in.format = model::OutputFormat::Json;
  in.policy.scope = model::CacheScope::Region;
  EXPECT_EQ(query_cache_key(in, op, true)->substr(0, 62),
            "shop|roles=reader,reader,writer|grants=a,z|fmt=json|redacted=f");
  EXPECT_NE(query_cache_key(in, op, true)->find("|redacted=false|region=eu|op="), std::string::npos);

  // Scope user keeps users apart even with equal roles and grants.
  model::Principal bob = alice;
  bob.username = "bob";
  in.policy.scope = model::CacheScope::User;
  auto for_alice = query_cache_key(in, op, false);
  in.principal = &bob;
  auto for_bob = query_cache_key(in, op, false);
  EXPECT_NE(for_alice, for_bob);
  EXPECT_NE(for_bob->find("|user=3:bob|op="), std::string::npos);

  // Scope session needs the session and keeps sessions apart.
  in.policy.scope = model::CacheScope::Session;
  EXPECT_EQ(query_cache_key(in, op, false), std::nullopt);
  in.session_key = "s1";
  auto s1 = query_cache_key(in, op, false);
  in.session_key = "s2";
  EXPECT_NE(s1, query_cache_key(in, op, false));

  // Scope database shares across users with the same roles and grants.
  in.policy.scope = model::CacheScope::Database;
  auto db_bob = query_cache_key(in, op, false);
  in.principal = &alice;
  EXPECT_EQ(db_bob, query_cache_key(in, op, false));
}

TEST(QueryCacheExpiry, SaturatesAtTheLargestSignedValue) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(query_cache_expiry_ms(1000, 5000), 6000);
  EXPECT_EQ(query_cache_expiry_ms(1000, std::uint64_t{1} << 63), kMax);
  EXPECT_EQ(query_cache_expiry_ms(static_cast<std::uint64_t>(kMax), 1), kMax);
}

}  // namespace
}  // namespace quorvyn::core
