#include <gtest/gtest.h>

#include "sql/types/value_to_json.h"

namespace quorvyn::sql {
namespace {

TEST(SqlValueToJsonTest, ValuesAndFrameBounds) {
  EXPECT_EQ(sql_value_to_json(SqlValue::from_int(-3)).dump(), "-3");
  EXPECT_EQ(sql_value_to_json(SqlValue::from_decimal(150, 2)).dump(), "\"1.50\"");
  EXPECT_EQ(sql_value_to_json(SqlValue::from_json_text(R"({"a":1})")).dump(), R"("{\"a\":1}")");
  EXPECT_EQ(sql_value_to_json(SqlValue::null()).dump(), "null");
  EXPECT_EQ(sql_value_to_json(SqlValue::from_bool(true)).dump(), "true");
  EXPECT_EQ(sql_value_to_json(SqlValue::from_date(0)).dump(), "\"1970-01-01\"");
  EXPECT_EQ(sql_frame_bound_to_sql(FrameBound{FrameBound::Kind::Preceding, 3}), "3 PRECEDING");
  EXPECT_EQ(sql_frame_bound_to_sql(FrameBound{FrameBound::Kind::CurrentRow, 0}), "CURRENT ROW");
  EXPECT_EQ(sql_frame_bound_to_sql(FrameBound{FrameBound::Kind::UnboundedFollowing, 0}), "UNBOUNDED FOLLOWING");
}

}  // namespace
}  // namespace quorvyn::sql
