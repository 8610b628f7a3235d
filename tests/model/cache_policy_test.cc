#include "model/cache_policy.h"

#include <string>

#include <gtest/gtest.h>

#include "base/json/json.h"
#include "model/op_test_util.h"

namespace quorvyn::model {
namespace {

using testing::has_position;
using testing::strip_position;

base::Result<CachePolicy> policy(std::string_view text) {
  base::JsonText t(text);
  auto p = op_cache_policy_deserialize(t);
  if (!p) return p;
  if (auto s = t.finish(); !s) return base::fail(std::move(s.error()));
  return p;
}

constexpr CachePolicy kReadUser{CachePolicy::Mode::ReadThrough, 5000, CacheScope::User};

TEST(CachePolicyRead, Accepted) {
  struct Case {
    const char* text;
    CachePolicy want;
  };
  const Case cases[] = {
      {R"({"mode":"disabled"})", {}},
      {R"(["disabled"])", {}},
      {R"({"ttl_ms":"x","mode":"disabled","other":null})", {}},
      {R"({"mode":"bypass","scope":[1,{"a":2}]})", {CachePolicy::Mode::Bypass, 0, CacheScope::Session}},
      {R"( ["bypass"] )", {CachePolicy::Mode::Bypass, 0, CacheScope::Session}},
      {R"({"mode":"read_through","ttl_ms":5000,"scope":"user"})", kReadUser},
      {R"({"scope":"user","ttl_ms":5000,"mode":"read_through"})", kReadUser},
      {R"({"ttl_ms":5000,"mode":"read_through","extra":[],"scope":{"user":null}})", kReadUser},
      {R"(["read_through",5000,"user"])", kReadUser},
      {R"(["refresh",0,{"region":{}}])", {CachePolicy::Mode::Refresh, 0, CacheScope::Region}},
      {R"({"mode":"refresh","ttl_ms":18446744073709551615,"scope":"database"})",
       {CachePolicy::Mode::Refresh, 18446744073709551615ull, CacheScope::Database}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = policy(c.text);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(*r, c.want);
  }
}

TEST(CachePolicyRead, Refused) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value"},
      {"  ", "EOF while parsing a value"},
      {R"("disabled")", "invalid type: string \"disabled\", expected internally tagged enum CachePolicy"},
      {"null", "invalid type: unit value, expected internally tagged enum CachePolicy"},
      {"0", "invalid type: integer `0`, expected internally tagged enum CachePolicy"},
      {"{}", "missing field `mode`"},
      {"[]", "missing field `mode`"},
      {R"({"ttl_ms":5})", "missing field `mode`"},
      {R"({"mode":"disabled","mode":"disabled"})", "duplicate field `mode`"},
      {R"({"mode":"Disabled"})",
       "unknown variant `Disabled`, expected one of `disabled`, `read_through`, `refresh`, `bypass`"},
      {R"(["read-through",1,"user"])",
       "unknown variant `read-through`, expected one of `disabled`, `read_through`, `refresh`, `bypass`"},
      {R"({"mode":1})", "invalid type: integer `1`, expected variant identifier"},
      {R"(["bypass",1])", "invalid length 1, expected 0 elements in sequence"},
      {R"(["disabled",null,null])", "invalid length 2, expected 0 elements in sequence"},
      {R"(["read_through","user",5000])", "invalid type: string \"user\", expected u64"},
      {R"({"mode":"refresh","scope":"user"})", "missing field `ttl_ms`"},
      {R"({"mode":"refresh"})", "missing field `ttl_ms`"},
      {R"({"mode":"refresh","ttl_ms":10})", "missing field `scope`"},
      {R"({"mode":"refresh","ttl_ms":10,"ttl_ms":11,"scope":"user"})", "duplicate field `ttl_ms`"},
      {R"({"mode":"refresh","ttl_ms":10,"scope":"user","scope":"user"})", "duplicate field `scope`"},
      {R"(["refresh",10])", "invalid length 1, expected struct variant CachePolicy::Refresh with 2 elements"},
      {R"(["read_through"])", "invalid length 0, expected struct variant CachePolicy::ReadThrough with 2 elements"},
      {R"(["refresh",10,"user",1])", "invalid length 3, expected 2 elements in sequence"},
      {R"({"mode":"read_through","ttl_ms":-1,"scope":"user"})", "invalid value: integer `-1`, expected u64"},
      {R"({"mode":"read_through","ttl_ms":1.5,"scope":"user"})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"mode":"read_through","ttl_ms":1e3,"scope":"user"})", "invalid type: floating point `1000.0`, expected u64"},
      {R"({"mode":"read_through","ttl_ms":1,"scope":"world"})",
       "unknown variant `world`, expected one of `session`, `user`, `database`, `region`"},
      // Syntax errors anywhere in the policy come before a faulty field.
      {R"({"mode":"refresh","ttl_ms":"x","other":[1,})", "expected value"},
      {R"(["disabled",])", "trailing comma"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = policy(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(strip_position(r.error().message()), c.error);
    EXPECT_TRUE(has_position(r.error().message())) << r.error().message();
  }
}

TEST(CachePolicyRead, NestingLimitCountsThePolicy) {
  // The policy array is one level; 127 more inside it still read.
  std::string ok = "[\"disabled\"" + std::string() + "]";
  std::string deep = std::string(127, '[') + std::string(127, ']');
  auto r = policy("[\"bypass\"," + deep + "]");
  ASSERT_FALSE(r);
  EXPECT_EQ(strip_position(r.error().message()), "invalid length 1, expected 0 elements in sequence");
  std::string deeper = std::string(128, '[') + std::string(128, ']');
  auto d = policy("[\"bypass\"," + deeper + "]");
  ASSERT_FALSE(d);
  EXPECT_EQ(strip_position(d.error().message()), "recursion limit exceeded");
}

}  // namespace
}  // namespace quorvyn::model
