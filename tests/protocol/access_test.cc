// Request validation, roles, operation authorisation and the SQL table scan.
#include <gtest/gtest.h>

#include "protocol/authorize.h"
#include "protocol/roles.h"
#include "protocol/sql_table_refs.h"
#include "protocol/validation.h"

namespace quorvyn::protocol {
namespace {

model::RequestOp sql_query(std::string sql) { return model::SqlOp{model::SqlQuery{std::move(sql), {}}}; }
model::RequestOp sql_exec(std::string sql) { return model::SqlOp{model::SqlExec{std::move(sql), {}}}; }

QuorvynRequest valid_request() {
  QuorvynRequest r;
  r.request_id = "r1";
  r.database = "main";
  r.op = sql_query("select 1");
  return r;
}

std::string validation_text(const QuorvynRequest& r, const RegionTable& regions = {}) {
  auto v = proto_validate_request(r, regions);
  return v ? std::string("ok") : v.error().to_string();
}

TEST(ValidationTest, RulesInOrder) {
  auto r = valid_request();
  EXPECT_EQ(validation_text(r), "ok");
  r.request_id = "   ";
  r.database = "";
  EXPECT_EQ(validation_text(r), "request_id must not be empty");
  r.request_id = "\u3000x\u00a0";
  r.database = "\u2003\t";
  EXPECT_EQ(validation_text(r), "database must not be empty");
  r.database = std::string("main\0", 5);
  EXPECT_EQ(validation_text(r), "database must not contain a NUL byte (0x00)");

  r = valid_request();
  model::AdminShardImport imp{1, "db", {}};
  imp.entries.resize(2);
  imp.entries[1].namespace_ = std::string("n\0", 2);
  r.op = model::AdminOp{imp};
  EXPECT_EQ(validation_text(r), "namespace must not contain a NUL byte (0x00)");

  r = valid_request();
  r.op = sql_exec("insert into t values (1)");
  r.options.cache.mode = model::CachePolicy::Mode::Bypass;
  EXPECT_EQ(validation_text(r), "ok");
  r.options.cache.mode = model::CachePolicy::Mode::ReadThrough;
  r.options.output = model::OutputFormat::Markdown;
  EXPECT_EQ(validation_text(r), "write operations cannot use a read-through/refresh cache policy");
  r.options.cache.mode = model::CachePolicy::Mode::Disabled;
  r.options.output = model::OutputFormat::Toon;
  EXPECT_EQ(validation_text(r), "output format `Toon` is only allowed for read operations");
  r.op = sql_query("select 1");
  EXPECT_EQ(validation_text(r), "ok");

  r = valid_request();
  r.region_hint = "eu";
  EXPECT_EQ(validation_text(r, {"eu", {}}), "ok");
  EXPECT_EQ(validation_text(r, {"us", {"EU"}}), "unknown region `eu`");
  EXPECT_EQ(validation_text(r, {"us", {"eu"}}), "ok");

  r = valid_request();
  for (auto [ms, ok] :
       std::vector<std::pair<std::uint64_t, bool>>{{1, true}, {3600000, true}, {0, false}, {3600001, false}}) {
    r.options.timeout_ms = ms;
    EXPECT_EQ(validation_text(r),
              ok ? "ok" : fmt::format("timeout_ms `{}` is out of range (expected 1..=3_600_000)", ms));
  }
  r.options.timeout_ms = 5000000;
  EXPECT_EQ(proto_validate_request(r, {}).error().to_engine_error().to_string(),
            "validation error: timeout_ms `5000000` is out of range (expected 1..=3_600_000)");
}

TEST(ValidationTest, PayloadBudgetWriter) {
  PayloadBudgetWriter w(10);
  EXPECT_TRUE(w.write("abcd").has_value());
  EXPECT_TRUE(w.write("abcdef").has_value());
  auto e = w.write("x");
  ASSERT_FALSE(e.has_value());
  EXPECT_EQ(e.error().message(), "request payload over budget");
  EXPECT_EQ(w.count(), 11u);
  PayloadBudgetWriter zero(0);
  EXPECT_TRUE(zero.write("").has_value());
  EXPECT_FALSE(zero.write("a").has_value());
}

class RolesTest : public ::testing::Test {
 protected:
  void TearDown() override { proto_install_custom_roles({}); }
};

TEST_F(RolesTest, BuiltinsAndPermissions) {
  EXPECT_EQ(proto_resolve_role("readonly").size(), 6u);
  auto app = proto_resolve_role("app");
  ASSERT_EQ(app.size(), 11u);
  EXPECT_EQ(app.back().permission, Permission::SchemaRead);
  EXPECT_EQ(proto_permission_from_name("Admin"), Permission::None);
  EXPECT_EQ(proto_resolve_role("sql_write"), (std::vector<RoleGrant>{{Permission::SqlWrite, std::nullopt}}));
  EXPECT_TRUE(proto_resolve_role("Admin").empty());
  EXPECT_TRUE(proto_roles_grant_permission({"x", "admin"}, Permission::GraphWrite));
  EXPECT_FALSE(proto_roles_grant_admin({"app"}));
  EXPECT_EQ(proto_known_role_names()[2], "readonly");
  EXPECT_TRUE(proto_role_column_grants({"anything"}).empty());
}

TEST_F(RolesTest, CustomRolesInheritanceConfinementColumns) {
  proto_install_custom_roles({
      {"A", {"sql_read"}, {"B"}, {}, {"Orders.Customer.Name", "nodot"}},
      {"B", {"sql_write", "bogus"}, {"A"}, {}, {"t.c"}},
      {"app", {"admin"}, {}, {}, {}},
      {"conf", {}, {"app"}, {"Orders"}, {}},
      {"parent", {"sql_read"}, {"child", "child2"}, {"a", "b"}, {}},
      {"child", {"sql_write"}, {}, {"B", "c"}, {}},
      {"child2", {"sql_write"}, {}, {"c"}, {}},
      {"dup", {"sql_read"}, {}, {}, {}},
      {"dup", {"graph_read"}, {}, {}, {}},
  });
  auto a = proto_resolve_role("A");
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].permission, Permission::SqlRead);
  EXPECT_EQ(a[1].permission, Permission::SqlWrite);
  EXPECT_EQ(proto_resolve_role("B")[0].permission, Permission::SqlWrite);
  EXPECT_EQ(proto_resolve_role("app").size(), 11u);
  auto conf = proto_resolve_role("conf");
  ASSERT_EQ(conf.size(), 11u);
  EXPECT_EQ(conf[0].objects, std::vector<std::string>{"orders"});
  EXPECT_TRUE(proto_role_permissions("conf").empty());
  EXPECT_FALSE(proto_roles_grant_permission({"conf"}, Permission::SqlRead));
  auto parent = proto_resolve_role("parent");
  ASSERT_EQ(parent.size(), 3u);
  EXPECT_EQ(parent[1].objects, std::vector<std::string>{"b"});
  EXPECT_EQ(parent[2].objects, std::vector<std::string>{});
  EXPECT_EQ(proto_resolve_role("dup")[0].permission, Permission::GraphRead);
  auto cols = proto_role_column_grants({"A"});
  EXPECT_EQ(cols["orders"], std::set<std::string>{"customer.name"});
  EXPECT_EQ(cols["t"], std::set<std::string>{"c"});
  EXPECT_EQ(cols.size(), 2u);
}

model::Principal principal(std::vector<std::string> roles, std::map<std::string, std::vector<std::string>> grants) {
  return model::Principal{"u", std::move(roles), std::move(grants)};
}

TEST_F(RolesTest, AuthorizeRequests) {
  auto deny = std::optional<std::string>("permission denied");
  EXPECT_EQ(proto_authorize_request(principal({"admin"}, {}), "db", model::AdminOp{model::AdminPing{}}), std::nullopt);
  EXPECT_EQ(proto_authorize_request(principal({"app"}, {}), "db", sql_query("select 1")), deny);
  EXPECT_EQ(proto_authorize_request(std::nullopt, "db", sql_query("select 1")), deny);
  auto ro = principal({}, {{"db", {"readonly"}}});
  EXPECT_EQ(proto_authorize_request(ro, "db", sql_query("select 1")), std::nullopt);
  EXPECT_EQ(proto_authorize_request(ro, "db", sql_exec("delete from t")), deny);
  EXPECT_EQ(proto_authorize_request(ro, "DB", sql_query("select 1")), deny);
  EXPECT_EQ(*proto_authorize_request(principal({"app"}, {{"db", {"admin"}}}), "db", model::AdminOp{model::AdminPing{}}),
            "permission denied: `admin.ping` acts on the whole node rather than on database `db`, so it requires a "
            "global `admin` role — no per-database grant authorizes it");
  model::RequestOp exp = model::AdminOp{model::AdminShardExport{1, "other", 0, 10}};
  EXPECT_EQ(proto_authorize_request(principal({}, {{"db", {"admin"}}}), "db", exp), deny);
  EXPECT_EQ(proto_authorize_request(principal({}, {{"other", {"admin"}}}), "db", exp), std::nullopt);
  auto app = principal({}, {{"db", {"app"}}});
  EXPECT_EQ(proto_authorize_request(app, "db", model::LlmOp{model::LlmSchema{}}), std::nullopt);
}

TEST_F(RolesTest, DropDatabaseAndConfinedGrants) {
  for (const char* sql :
       {"DROP DATABASE d", "drop   \n DataBase d", "DROP /* x */ DATABASE d", "x;drop--c\ndatabase"}) {
    EXPECT_EQ(proto_required_permission(sql_exec(sql)), Permission::Admin) << sql;
  }
  EXPECT_EQ(proto_required_permission(sql_exec("drop_database d")), Permission::SqlWrite);
  proto_install_custom_roles({{"ord", {"sql_read"}, {}, {"orders"}, {}}});
  std::vector<std::string> roles = {"ord"};
  EXPECT_TRUE(proto_roles_allow_op(roles, sql_query("select * from public.Orders")));
  EXPECT_FALSE(proto_roles_allow_op(roles, sql_query("select * from orders, customers")));
  EXPECT_FALSE(proto_roles_allow_op(roles, sql_query("select 1")));
  EXPECT_FALSE(proto_roles_allow_op(roles, sql_query("select * from orders /* unterminated")));
  EXPECT_FALSE(proto_roles_allow_op(roles, sql_query("select * from orders; copy secrets to stdout")));
  EXPECT_FALSE(proto_roles_allow_op(roles, model::LlmOp{model::LlmSchema{}}));
  model::RequestOp with_param = model::SqlOp{model::SqlQuery{"select * from orders", {{{"table", "other"}}}}};
  EXPECT_FALSE(proto_roles_allow_op(roles, with_param));
  EXPECT_EQ(proto_op_objects(with_param), (std::vector<std::string>{"orders", "other"}));
}

TEST(SqlTableRefsTest, Cases) {
  using V = std::vector<std::string>;
  struct Case {
    const char* sql;
    V want;
  };
  std::vector<Case> cases = {
      {"SELECT * FROM a, b JOIN c ON x", {"a", "b", "c"}},
      {"SELECT * FROM a AS x, b AS y WHERE z", {"a", "b"}},
      {"SELECT * FROM (SELECT * FROM b) AS q", {"b"}},
      {"CREATE TABLE IF NOT EXISTS s.t (a int)", {"t"}},
      {"CREATE INDEX i ON t (c)", {"t"}},
      {"UPDATE ONLY t SET v = 1", {"t"}},
      {"TRUNCATE TABLE t", {"t"}},
      {"TRUNCATE t", {"t"}},
      {"INSERT INTO \"My.Table\" VALUES (1)", {"table"}},
      {"select * from Public.Orders join orders on 1", {"orders"}},
      {"select 'from x' from `q`", {"q"}},
      {"select * from \"a\"\"b\"", {"a\"b"}},
      {"select * from -- from hidden\n t /* join u */", {"t"}},
      {"select * from", {}},
      {"", {}},
      {"insert into \"\" values (1)", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(proto_sql_table_refs(c.sql), c.want) << c.sql;
  EXPECT_TRUE(proto_sql_table_scan("select * from a join b using (id)").complete);
  EXPECT_FALSE(proto_sql_table_scan("merge into t using s on t.id = s.id").complete);
  EXPECT_FALSE(proto_sql_table_scan("select 'x").complete);
}

}  // namespace
}  // namespace quorvyn::protocol

namespace quorvyn::protocol {
namespace {
TEST(SqlTableRefsTest, StatementsAfterFromListStillCount) {
  EXPECT_EQ(proto_sql_table_refs("select * from orders; delete from secret"),
            (std::vector<std::string>{"orders", "secret"}));
  EXPECT_EQ(proto_sql_table_refs("select * from a x from b"), (std::vector<std::string>{"a", "b"}));
}
}  // namespace
}  // namespace quorvyn::protocol
