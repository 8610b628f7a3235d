#include "model/cache_op_list.h"

#include <gtest/gtest.h>

namespace quorvyn::model {
namespace {

TEST(CacheOpListFromValue, ElementShapes) {
  auto empty = op_cache_op_list_from_value(nlohmann::json::array());
  ASSERT_TRUE(empty) << empty.error().message();
  EXPECT_TRUE(empty->empty());

  struct Case {
    const char* value;
    const char* text;
  };
  const Case cases[] = {
      {R"({"Ping":null})", "invalid type: map, expected a sequence"},
      {"null", "invalid type: unit value, expected a sequence"},
      {R"([{"Get":{"key":"a"},"Set":{"key":"b"}}])", "invalid value: map, expected map with a single key"},
      {R"([{}])", "invalid value: map, expected map with a single key"},
      {"[1]", "invalid type: integer `1`, expected string or map"},
      {"[[\"Ping\"]]", "invalid type: sequence, expected string or map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    auto r = op_cache_op_list_from_value(nlohmann::json::parse(c.value));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), base::EngineError::Kind::Serde);
    EXPECT_EQ(r.error().message(), c.text);
  }
  // A well-shaped command reaches the family's reader, which this build lacks.
  for (const char* value : {R"(["Ping"])", R"([{"Get":{"key":"a"}}])"}) {
    auto r = op_cache_op_list_from_value(nlohmann::json::parse(value));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind(), base::EngineError::Kind::InvalidRequest);
    EXPECT_EQ(r.error().message(), "the `Cache` operation family is not available in this build");
  }
}

}  // namespace
}  // namespace quorvyn::model
