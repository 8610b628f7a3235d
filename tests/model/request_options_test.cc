#include "model/request_options.h"

#include <gtest/gtest.h>

#include "base/json/json.h"
#include "model/op_test_util.h"
#include "model/principal.h"

namespace quorvyn::model {
namespace {

using testing::strip_position;

base::Result<RequestOptions> options(std::string_view text) { return base::read_json_text<RequestOptions>(text); }
std::string options_error(std::string_view text) {
  auto r = options(text);
  return r ? "<ok>" : strip_position(r.error().message());
}

TEST(RequestOptionsRead, Defaults) {
  for (const char* text : {"{}", "[]", R"({"Output":"json"})", R"({"x":[{"y":[null,{}]}],"txn":null})"}) {
    SCOPED_TRACE(text);
    auto r = options(text);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(*r, RequestOptions{});
    EXPECT_EQ(r->cache.mode, CachePolicy::Mode::Disabled);
    EXPECT_EQ(r->output, OutputFormat::Native);
    EXPECT_EQ(r->consistency, ReadConsistency::StrongPrimary);
  }
  auto parsed = base::parse_json_strict("[]");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(base::read_json_value<RequestOptions>(*parsed), RequestOptions{});
}

TEST(RequestOptionsRead, Values) {
  auto r = options(R"([{"mode":"read_through","ttl_ms":5,"scope":{"user":{}}},"markdown","eventual",500])");
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->cache, (CachePolicy{CachePolicy::Mode::ReadThrough, 5, CacheScope::User}));
  EXPECT_EQ(r->output, OutputFormat::Markdown);
  EXPECT_EQ(r->consistency, ReadConsistency::Eventual);
  EXPECT_EQ(r->timeout_ms, 500u);
  auto o = options(R"({"consistency":{"eventual":null},"timeout_ms":0,"llm":null,"saga":"s",)"
                   R"("cache":["refresh",1,"region"]})");
  ASSERT_TRUE(o) << o.error().message();
  EXPECT_EQ(o->consistency, ReadConsistency::Eventual);
  EXPECT_EQ(o->timeout_ms, 0u);
  EXPECT_EQ(o->saga, "s");
  EXPECT_EQ(o->cache.mode, CachePolicy::Mode::Refresh);
  EXPECT_EQ(o->cache.scope, CacheScope::Region);
}

TEST(RequestOptionsRead, Errors) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"output":"json","output":"json"})", "duplicate field `output`"},
      {R"({"consistency":"Eventual"})",
       "unknown variant `Eventual`, expected one of `local_fast`, `eventual`, `read_your_writes`, `strong_primary`"},
      {R"({"consistency":1})", "expected value"},
      {R"({"consistency":{"eventual":1}})", "invalid type: integer `1`, expected unit"},
      {R"({"timeout_ms":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"timeout_ms":2.5})", "invalid type: floating point `2.5`, expected u64"},
      {R"({"txn":5})", "invalid type: integer `5`, expected a string"},
      {R"({"cache":null})", "invalid type: unit value, expected internally tagged enum CachePolicy"},
      {R"({"cache":{"mode":"read_through","scope":"user"}})", "missing field `ttl_ms`"},
      {R"({"cache":{"mode":"refresh","ttl_ms":10}})", "missing field `scope`"},
      {R"({"cache":{"ttl_ms":1}})", "missing field `mode`"},
      {R"({"cache":{"mode":"Disabled"}})",
       "unknown variant `Disabled`, expected one of `disabled`, `read_through`, `refresh`, `bypass`"},
      {R"({"cache":["bypass",1]})", "invalid length 1, expected 0 elements in sequence"},
      {R"({"cache":["refresh",10]})", "invalid length 1, expected struct variant CachePolicy::Refresh with 2 elements"},
      {R"({"cache":["read_through","user",5000]})", "invalid type: string \"user\", expected u64"},
      {R"({"llm":{}})", "missing field `redact_sensitive`"},
      {R"([null,null,null,null,null,null,null,null,null])",
       "invalid type: unit value, expected internally tagged enum CachePolicy"},
      {R"([{"mode":"disabled"},"native","eventual",null,null,null,null,null,1])", "trailing characters"},
      {R"("x")", "invalid type: string \"x\", expected struct RequestOptions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(options_error(c.text), c.error);
  }
}

TEST(PrincipalRead, FormsAndErrors) {
  auto read = [](std::string_view text) -> base::Result<std::optional<Principal>> {
    base::JsonText t(text);
    auto r = op_principal_deserialize(t);
    if (!r) return r;
    if (auto s = t.finish(); !s) return base::fail(std::move(s.error()));
    return r;
  };
  auto none = read("null");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  auto p =
      read(R"({"roles":["r","r"],"x":{"a":[1]},"username":"u","database_grants":{"b":["1"],"a":["2"],"b":["3"]}})");
  ASSERT_TRUE(p) << p.error().message();
  EXPECT_EQ(**p, (Principal{"u", {"r", "r"}, {{"a", {"2"}}, {"b", {"3"}}}}));
  EXPECT_EQ(read(R"(["u",[]])").value(), (Principal{"u", {}, {}}));
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"{}", "missing field `username`"},
      {R"({"username":"u"})", "missing field `roles`"},
      {R"({"username":"u","username":"u"})", "duplicate field `username`"},
      {"[]", "invalid length 0, expected struct Principal with 3 elements"},
      {R"(["u"])", "invalid length 1, expected struct Principal with 3 elements"},
      {R"(["u",[],{},1])", "trailing characters"},
      {R"({"username":"u","roles":null})", "invalid type: unit value, expected a sequence"},
      {R"({"username":"u","roles":[],"database_grants":null})", "invalid type: unit value, expected a map"},
      {R"("u")", "invalid type: string \"u\", expected struct Principal"},
      {"5", "invalid type: integer `5`, expected struct Principal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = read(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(strip_position(r.error().message()), c.error);
  }
}

}  // namespace
}  // namespace quorvyn::model
