#include "base/sql_volatile_names.h"

#include <gtest/gtest.h>

namespace quorvyn::base {
namespace {

TEST(SqlVolatileNamesTest, OneTableServesRewriteAndCache) {
  struct Case {
    const char* name;
    bool found;
    bool keyword_form;
    bool changes_between_runs;
    bool resolved_to_literal;
  };
  const Case cases[] = {
      {"NOW", true, false, true, true},
      {"current_date", true, true, true, true},
      {"LocalTime", true, true, true, true},
      {"gen_random_uuid", true, false, true, true},
      {"clock_timestamp", true, false, true, false},
      {"nextval", true, false, true, false},
      {"sequence_value", true, false, false, false},
      {"current_user", true, false, true, false},
      {"lower", false, false, false, false},
      {"now_", false, false, false, false},
  };
  for (const auto& c : cases) {
    const auto n = sql_volatile_name_find(c.name);
    ASSERT_EQ(n.has_value(), c.found) << c.name;
    if (!n) continue;
    EXPECT_EQ(n->keyword_form, c.keyword_form) << c.name;
    EXPECT_EQ(sql_volatile_changes_between_runs(n->kind), c.changes_between_runs) << c.name;
    EXPECT_EQ(sql_volatile_resolved_to_literal(n->kind), c.resolved_to_literal) << c.name;
  }
}

}  // namespace
}  // namespace quorvyn::base
