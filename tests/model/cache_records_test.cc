#include "model/cache_records.h"

#include <gtest/gtest.h>

#include "model/record_case.h"

namespace quorvyn::model {
namespace {

using testing::check_record_cases;
using testing::check_text_cases;
using testing::read_text_with;
using testing::RecordCase;

TEST(ScoreBoundRead, Forms) {
  for (const char* text : {R"({"value":1.5,"exclusive":true})", R"({"exclusive":true,"value":1.5})", "[1.5,true]",
                           R"({"value":1.5,"note":[1,{"a":null}],"exclusive":true})"}) {
    SCOPED_TRACE(text);
    auto t = read_text_with(op_score_bound_deserialize, text);
    ASSERT_TRUE(t) << t.error().message();
    EXPECT_EQ(*t, (ScoreBound{1.5, true}));
    auto v = op_score_bound_from_value(*base::parse_json_strict(text));
    ASSERT_TRUE(v) << v.error().message();
    EXPECT_EQ(*v, (ScoreBound{1.5, true}));
  }
  auto three = read_text_with(op_score_bound_deserialize, R"({"value":3,"exclusive":false})");
  ASSERT_TRUE(three);
  EXPECT_EQ(three->value, 3.0);

  const std::vector<RecordCase> cases = {
      {R"({"value":1.5})", "missing field `exclusive`", "missing field `exclusive`"},
      {"{}", "missing field `value`", "missing field `value`"},
      {"[1.5]", "invalid length 1, expected struct ScoreBound with 2 elements",
       "invalid length 1, expected struct ScoreBound with 2 elements"},
      {"[]", "invalid length 0, expected struct ScoreBound with 2 elements",
       "invalid length 0, expected struct ScoreBound with 2 elements"},
      {"[1.5,true,0]", "trailing characters", "invalid length 3, expected fewer elements in array"},
      {R"({"value":"1.5","exclusive":true})", "invalid type: string \"1.5\", expected f64",
       "invalid type: string \"1.5\", expected f64"},
      {R"({"value":1,"exclusive":0})", "invalid type: integer `0`, expected a boolean",
       "invalid type: integer `0`, expected a boolean"},
      {R"({"value":1,"value":2,"exclusive":true})", "duplicate field `value`", "<ok>"},
      {"null", "invalid type: unit value, expected struct ScoreBound",
       "invalid type: unit value, expected struct ScoreBound"},
  };
  check_record_cases(cases, op_score_bound_deserialize, op_score_bound_from_value);
  // The parsed object keeps the last of a repeated member.
  auto last = op_score_bound_from_value(*base::parse_json_strict(R"({"value":1,"value":2,"exclusive":true})"));
  ASSERT_TRUE(last);
  EXPECT_EQ(last->value, 2.0);
}

TEST(CacheEntryListRead, Forms) {
  const char* text = R"([{"key":"a","value":[104,105]},["b",[]],["a",[0]]])";
  const std::vector<CacheEntry> want = {{"a", {104, 105}}, {"b", {}}, {"a", {0}}};
  auto t = read_text_with(op_cache_entry_list_deserialize, text);
  ASSERT_TRUE(t) << t.error().message();
  EXPECT_EQ(*t, want);
  auto v = op_cache_entry_list_from_value(*base::parse_json_strict(text));
  ASSERT_TRUE(v) << v.error().message();
  EXPECT_EQ(*v, want);

  const std::vector<RecordCase> cases = {
      {"[]", "<ok>", "<ok>"},
      {"null", "invalid type: unit value, expected a sequence", "invalid type: unit value, expected a sequence"},
      {R"([{"key":"a","value":"hi"}])", "invalid type: string \"hi\", expected a sequence",
       "invalid type: string \"hi\", expected a sequence"},
      {R"([{"key":"a","value":[256]}])", "invalid value: integer `256`, expected u8",
       "invalid value: integer `256`, expected u8"},
      {R"([{"key":"a","value":[1e0]}])", "invalid type: floating point `1.0`, expected u8",
       "invalid type: floating point `1.0`, expected u8"},
      {R"([{"value":[1]}])", "missing field `key`", "missing field `key`"},
      {R"([{"key":1,"value":[1]}])", "invalid type: integer `1`, expected a string",
       "invalid type: integer `1`, expected a string"},
      {R"([["a"]])", "invalid length 1, expected struct CacheEntry with 2 elements",
       "invalid length 1, expected struct CacheEntry with 2 elements"},
      {R"(["a"])", "invalid type: string \"a\", expected struct CacheEntry",
       "invalid type: string \"a\", expected struct CacheEntry"},
  };
  check_record_cases(cases, op_cache_entry_list_deserialize, op_cache_entry_list_from_value);
}

TEST(CacheExpiryRead, Forms) {
  struct Good {
    const char* text;
    CacheExpiry want;
  };
  const Good good[] = {
      {R"("Keep")", {CacheExpiry::Kind::Keep, 0}},
      {R"({"Keep":null})", {CacheExpiry::Kind::Keep, 0}},
      {R"("Clear")", {CacheExpiry::Kind::Clear, 0}},
      {R"({"Set":{"ttl_ms":0}})", {CacheExpiry::Kind::Set, 0}},
      {R"({"Set":[0]})", {CacheExpiry::Kind::Set, 0}},
      {R"({"Set":{"x":[1],"ttl_ms":18446744073709551615}})", {CacheExpiry::Kind::Set, 18446744073709551615ull}},
  };
  for (const auto& g : good) {
    SCOPED_TRACE(g.text);
    auto r = read_text_with(op_cache_expiry_deserialize, g.text);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(*r, g.want);
  }
  const std::vector<RecordCase> cases = {
      {R"({"Keep":0})", "invalid type: integer `0`, expected unit"},
      {R"("Set")", "invalid type: unit variant, expected struct variant"},
      {R"("keep")", "unknown variant `keep`, expected one of `Keep`, `Set`, `Clear`"},
      {R"({"Set":{}})", "missing field `ttl_ms`"},
      {R"({"Set":{"ttl_ms":1,"ttl_ms":2}})", "duplicate field `ttl_ms`"},
      {R"({"Set":[]})", "invalid length 0, expected struct variant CacheExpiry::Set with 1 element"},
      {R"({"Set":[1,2]})", "trailing characters"},
      {R"({"Set":{"ttl_ms":-1}})", "invalid value: integer `-1`, expected u64"},
      {R"({"Set":{"ttl_ms":1.5}})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"Set":{"ttl_ms":18446744073709551616}})",
       "invalid type: floating point `18446744073709552000.0`, expected u64"},
      {R"({"Set":5})", "invalid type: integer `5`, expected struct variant CacheExpiry::Set"},
      {"{}", "expected value"},
      {"null", "expected value"},
      {"3", "expected value"},
      {R"({"Keep":null,"Clear":null})", "expected value"},
  };
  check_text_cases(cases, op_cache_expiry_deserialize);
}

TEST(ListEndAndBitOperationRead, Forms) {
  auto left = read_text_with(op_list_end_deserialize, R"({"Left":null})");
  ASSERT_TRUE(left);
  EXPECT_EQ(*left, ListEnd::Left);
  auto right = read_text_with(op_list_end_deserialize, R"( "Right" )");
  ASSERT_TRUE(right);
  EXPECT_EQ(*right, ListEnd::Right);
  auto x = read_text_with(op_bit_operation_deserialize, R"("Xor")");
  ASSERT_TRUE(x);
  EXPECT_EQ(*x, BitOperation::Xor);
  check_text_cases({{R"("left")", "unknown variant `left`, expected `Left` or `Right`"},
                    {R"({"Left":null,"Right":null})", "expected value"},
                    {"[]", "expected value"},
                    {"{1:null}", "key must be a string"}},
                   op_list_end_deserialize);
  check_text_cases({{R"("AND")", "unknown variant `AND`, expected one of `And`, `Or`, `Xor`, `Not`"},
                    {R"({"Not":{}})", "invalid type: map, expected unit"}},
                   op_bit_operation_deserialize);
}

TEST(ScoredMemberRead, Forms) {
  auto r = read_text_with(op_scored_member_deserialize, R"([[2,[97,98]],{"x":{"y":[]},"member":[],"score":-0.5}])");
  ASSERT_TRUE(r) << r.error().message();
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[0], (ScoredMember{2.0, {97, 98}}));
  EXPECT_EQ((*r)[1], (ScoredMember{-0.5, {}}));
  check_text_cases(
      {
          {"[]", "<ok>"},
          {R"([[1,"ab"]])", "invalid type: string \"ab\", expected a sequence"},
          {R"([[1,[256]]])", "invalid value: integer `256`, expected u8"},
          {R"([{"member":[1]}])", "missing field `score`"},
          {"[{}]", "missing field `score`"},
          {R"([{"score":1}])", "missing field `member`"},
          {R"([{"score":"1","member":[]}])", "invalid type: string \"1\", expected f64"},
          {"[[1]]", "invalid length 1, expected struct ScoredMember with 2 elements"},
          {"[[1,[],2]]", "trailing characters"},
          {"[1]", "invalid type: integer `1`, expected struct ScoredMember"},
          {"{}", "invalid type: map, expected a sequence"},
      },
      op_scored_member_deserialize);
}

}  // namespace
}  // namespace quorvyn::model
