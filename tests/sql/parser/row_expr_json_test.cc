#include <gtest/gtest.h>

#include "sql/ast/row_expr_json.h"

namespace quorvyn::sql {
namespace {

TEST(RowExprJson, Placeholder) { EXPECT_EQ(sql_row_expr_to_json_text(RowExpr::column("a")), "{\"Column\":\"a\"}"); }

}  // namespace
}  // namespace quorvyn::sql
