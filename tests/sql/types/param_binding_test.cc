#include <gtest/gtest.h>

#include "sql/types/param_binding.h"

namespace quorvyn::sql {
namespace {

using J = nlohmann::json;

std::string bind_error(std::string_view sql, std::vector<J> params) {
  auto r = sql_bind_parameters(sql, params);
  if (r) return "";
  EXPECT_EQ(r.error().kind(), base::EngineError::Kind::InvalidRequest);
  return r.error().message();
}

TEST(SqlParamBindingTest, Positional) {
  auto p = sql_bind_parameters("SELECT ?", std::vector<J>{J(1), J("a"), J(nullptr), J(true)});
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->positional, (std::vector<SqlValue>{SqlValue::from_int(1), SqlValue::from_text("a"), SqlValue::null(),
                                                  SqlValue::from_bool(true)}));
  EXPECT_TRUE(p->named.empty());
  EXPECT_EQ(sql_bind_parameters("x", std::vector<J>{J(1.5)})->positional[0], SqlValue::from_decimal(15, 1));
  EXPECT_EQ(sql_bind_parameters("x", std::vector<J>{J(9223372036854775808ULL)})->positional[0],
            SqlValue::from_decimal(*sql_int128_parse("9223372036854775808"), 0));
  EXPECT_EQ(bind_error("x", {J(1e-30)}),
            "parameter #1 is the number 1e-30, which this SQL layer cannot represent exactly: an integer must fit i64, "
            "and a decimal must fit 38 significant digits with a scale of at most 18");
  EXPECT_EQ(bind_error("x", {J::array({1, 2})}),
            "parameter #1 is a JSON array; SQL parameters are numbers, TEXT, BOOL or NULL. A JSON column takes its "
            "document as a TEXT parameter");
  EXPECT_EQ(bind_error("x", {J(1), J::object({{"a", 1}})}),
            "parameter #2 is a JSON object; SQL parameters are numbers, TEXT, BOOL or NULL. A JSON column takes its "
            "document as a TEXT parameter");
  EXPECT_TRUE(bind_error("SELECT :a", {J::object({{"a", 1}}), J::object({{"a", 1}})})
                  .starts_with("parameter #1 is a JSON object"));
  auto empty = sql_bind_parameters("x", std::vector<J>{});
  EXPECT_TRUE(empty->positional.empty() && empty->named.empty());
}

TEST(SqlParamBindingTest, Named) {
  auto p = sql_bind_parameters("SELECT * FROM t WHERE id = :id", std::vector<J>{J::object({{"id", 7}})});
  ASSERT_TRUE(p.has_value()) << p.error().message();
  EXPECT_TRUE(p->positional.empty());
  EXPECT_EQ(p->named.at("id"), SqlValue::from_int(7));
  EXPECT_TRUE(bind_error("SELECT * FROM t WHERE id = ?", {J::object({{"id", 7}})})
                  .starts_with("parameter #1 is a JSON object"));
  EXPECT_EQ(bind_error("SELECT :a", {J::object({{"a", J::array({1})}})}),
            "parameter `a`: invalid request: parameter #1 is a JSON array; SQL parameters are numbers, TEXT, BOOL or "
            "NULL. A JSON column takes its document as a TEXT parameter");
}

TEST(SqlParamBindingTest, NumbersKeepTheirExactText) {
  // 0.1000000000000000055 is not representable in binary64; the DECIMAL keeps every digit.
  auto p = sql_bind_parameters_text("SELECT ?", R"([0.5, "x", [1], 5])");
  ASSERT_FALSE(p.has_value());
  EXPECT_TRUE(p.error().message().starts_with("parameter #3 is a JSON array"));
  p = sql_bind_parameters_text("SELECT ?", R"([0.1000000000000000055])");
  ASSERT_FALSE(p.has_value());
  EXPECT_TRUE(p.error().message().starts_with("parameter #1 is the number 0.1000000000000000055,"));
  p = sql_bind_parameters_text("SELECT ?", R"([0.100000000000000005, 12.340, 5, 1e2])");
  ASSERT_TRUE(p.has_value()) << p.error().message();
  EXPECT_EQ(p->positional[0], SqlValue::from_decimal(*sql_int128_parse("100000000000000005"), 18));
  EXPECT_EQ(p->positional[1], SqlValue::from_decimal(12340, 3));
  EXPECT_EQ(p->positional[2], SqlValue::from_int(5));
  EXPECT_EQ(p->positional[3], SqlValue::from_decimal(100, 0));
  auto named = sql_bind_parameters_text("SELECT :a, :b", R"([{"b": 2.50, "a": [], "a": 0.30}])");
  ASSERT_TRUE(named.has_value()) << named.error().message();
  EXPECT_EQ(named->named.at("a"), SqlValue::from_decimal(30, 2));
  EXPECT_EQ(named->named.at("b"), SqlValue::from_decimal(250, 2));
}

}  // namespace
}  // namespace quorvyn::sql
