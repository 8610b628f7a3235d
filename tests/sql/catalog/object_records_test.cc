#include "sql/catalog/object_records.h"

#include <gtest/gtest.h>

namespace quorvyn::sql {
namespace {

std::string object_json(const SqlObject& o) { return sql_object_json_text(o); }

std::string bare(std::string_view message) {
  // The reader's message without its position.
  const auto at = message.rfind(" at line ");
  return std::string(message.substr(0, at));
}

TEST(SqlObjectRecords, WritesOnlyWhatIsSet) {
  SqlObject rls{"db", "RLS", "t", {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(object_json(rls), R"({"database":"db","kind":"RLS","name":"t"})");
  auto back = sql_object_deserialize(object_json(rls));
  ASSERT_TRUE(back) << back.error().message();
  EXPECT_EQ(*back, rls);

  SqlObject seq = rls;
  seq.kind = "SEQUENCE";
  seq.sequence = SequenceState{-1, INT64_MIN, -1, -1, false, -1, false};
  EXPECT_EQ(object_json(seq),
            R"({"database":"db","kind":"SEQUENCE","name":"t","sequence":{"increment":-1,"min":-9223372036854775808,)"
            R"("max":-1,"start":-1,"last":-1}})");
  seq.sequence->cycle = true;
  seq.sequence->called = true;
  EXPECT_NE(object_json(seq).find(R"("start":-1,"cycle":true,"last":-1,"called":true})"), std::string::npos);

  SqlObject fn = rls;
  fn.kind = "FUNCTION";
  fn.routine = Routine{{}, "int", "SELECT 1"};
  EXPECT_NE(object_json(fn).find(R"("routine":{"params":[],"returns":"int","body":"SELECT 1"})"), std::string::npos);
  fn.routine->returns.reset();
  fn.routine->params = {{"a", "int"}, {"", "text"}};
  EXPECT_NE(object_json(fn).find(R"("routine":{"params":[["a","int"],["","text"]],"body":"SELECT 1"})"),
            std::string::npos);

  SqlObject ev = rls;
  ev.kind = "EVENT_TRIGGER";
  ev.trigger = TriggerSpec{"", {"DDL_COMMAND_START"}, true, false, "p", {}, false, {}};
  EXPECT_NE(object_json(ev).find(
                R"("trigger":{"table":"","events":["DDL_COMMAND_START"],"before":true,"row":false,"procedure":"p"})"),
            std::string::npos);

  for (const auto* o : {&seq, &fn, &ev}) {
    auto r = sql_object_deserialize(object_json(*o));
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(*r, *o);
  }
}

TEST(SqlObjectRecords, PolicyTextTravelsInsideTheObject) {
  Policy p{"t", "SELECT", {}, "owner = current_user", std::nullopt};
  const std::string text = sql_policy_serialize(p);
  EXPECT_EQ(text, R"({"table":"t","command":"SELECT","roles":[],"using":"owner = current_user","check":null})");
  SqlObject o{"db", "POLICY", "t.p", {}, std::nullopt, text, std::nullopt, std::nullopt};
  const std::string stored = object_json(o);
  EXPECT_NE(stored.find(R"("query":"{\"table\":\"t\")"), std::string::npos) << stored;
  auto back = sql_object_deserialize(stored);
  ASSERT_TRUE(back);
  ASSERT_TRUE(back->query);
  auto policy = sql_policy_deserialize(*back->query);
  ASSERT_TRUE(policy) << policy.error().message();
  EXPECT_EQ(*policy, p);
  auto bare_policy = sql_policy_deserialize(R"({"table":"t","command":"ALL","roles":["a"]})");
  ASSERT_TRUE(bare_policy);
  EXPECT_FALSE(bare_policy->using_sql || bare_policy->check);
}

TEST(SqlObjectRecords, ReaderFormsAndRefusals) {
  auto arr = sql_object_deserialize(R"(["db","RLS","t"])");
  ASSERT_TRUE(arr) << arr.error().message();
  EXPECT_EQ(object_json(*arr), R"({"database":"db","kind":"RLS","name":"t"})");
  auto with_null = sql_object_deserialize(R"({"database":"db","kind":"MATVIEW","name":"m","query":null,"x":[1]})");
  ASSERT_TRUE(with_null);
  EXPECT_EQ(object_json(*with_null), R"({"database":"db","kind":"MATVIEW","name":"m"})");

  struct Case {
    std::string in;
    std::string message;
  };
  const std::string head = R"({"database":"d","kind":"K","name":"n",)";
  const std::vector<Case> cases = {
      {R"(["d","K"])", "invalid length 2, expected struct SqlObject with 8 elements"},
      {head + R"("routine":[[]]})", "invalid length 2, expected struct Routine with 3 elements"},
      {head + R"("routine":[[],null]})", "invalid length 2, expected struct Routine with 3 elements"},
      {head + R"("routine":{"params":[]}})", "missing field `body`"},
      {head + R"("routine":{"params":[["a"]],"body":""}})", "invalid length 1, expected a tuple of size 2"},
      {head + R"("routine":{"params":[["a","b","c"]],"body":""}})", "trailing characters"},
      {head + R"("sequence":[1,1,9,1,false]})", "invalid length 5, expected struct SequenceState with 7 elements"},
      {head + R"("sequence":{"increment":1.5,"min":1,"max":2,"start":1,"last":1}})",
       "invalid type: floating point `1.5`, expected i64"},
      {head + R"("labels":null})", "invalid type: unit value, expected a sequence"},
      {R"({"database":"d","kind":"K","kind":"L"})", "duplicate field `kind`"},
      {"true", "invalid type: boolean `true`, expected struct SqlObject"},
  };
  for (const auto& c : cases) {
    auto r = sql_object_deserialize(c.in);
    ASSERT_FALSE(r) << c.in;
    EXPECT_EQ(r.error().kind(), base::EngineError::Kind::Serde);
    EXPECT_EQ(bare(r.error().message()), c.message) << c.in;
  }
  auto six = sql_object_deserialize(head + R"("sequence":[1,1,9,1,false,3]})");
  ASSERT_TRUE(six) << six.error().message();
  EXPECT_FALSE(six->sequence->called);
  auto policy = sql_policy_deserialize(R"(["t","ALL",[],null])");
  ASSERT_FALSE(policy);
  EXPECT_EQ(bare(policy.error().message()), "invalid length 4, expected struct Policy with 5 elements");
}

TEST(SqlObjectRecords, ViewsRoundTrip) {
  ViewSchema v{"db", "v", "SELECT a FROM t", std::vector<std::string>{"x"}};
  EXPECT_EQ(sql_view_json_text(v), R"({"database":"db","view":"v","select_sql":"SELECT a FROM t","columns":["x"]})");
  EXPECT_EQ(sql_view_deserialize(sql_view_json_text(v)).value(), v);
  auto plain = sql_view_deserialize(R"(["db","v","SELECT 1"])");
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->columns);
}

}  // namespace
}  // namespace quorvyn::sql
