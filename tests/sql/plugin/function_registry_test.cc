#include <algorithm>
#include <thread>

#include <gtest/gtest.h>

#include "sql/plugin/function_registry.h"

namespace quorvyn::sql {
namespace {

// The registry is process-wide: each test leaves it as it found it (absent).
class FunctionRegistry : public ::testing::Test {
 protected:
  void TearDown() override { sql_function_registry_clear(); }
  static void add(std::string name) {
    sql_function_registry_register(
        {std::move(name), [](std::span<const SqlValue>) -> base::Result<SqlValue> { return SqlValue::from_int(7); }});
  }
};

TEST_F(FunctionRegistry, StartsEmpty) {
  EXPECT_FALSE(sql_function_registry_lookup("anything"));
  EXPECT_FALSE(sql_function_registry_lookup(""));
  EXPECT_TRUE(sql_function_registry_names().empty());
}

TEST_F(FunctionRegistry, LooksNamesUpWithAsciiLettersFolded) {
  add("MyFunc");
  add("\xC3\x89t\xC3\xA9");  // "Été": non-ASCII letters are compared unchanged
  auto found = sql_function_registry_lookup("MYFUNC");
  ASSERT_TRUE(found);
  EXPECT_EQ((*found)->name, "MyFunc");
  EXPECT_TRUE(sql_function_registry_lookup("myfunc"));
  EXPECT_TRUE(sql_function_registry_lookup("\xC3\x89T\xC3\xA9"));
  EXPECT_FALSE(sql_function_registry_lookup("\xC3\xA9t\xC3\xA9"));
  EXPECT_FALSE(sql_function_registry_lookup("myfunc2"));
}

TEST_F(FunctionRegistry, ListsNamesSortedByByte) {
  add("zeta");
  add("alpha");
  add("Mid");
  add("ALPHA");  // replaces alpha
  EXPECT_EQ(sql_function_registry_names(), (std::vector<std::string>{"alpha", "mid", "zeta"}));
}

TEST_F(FunctionRegistry, AnEntryOutlivesItsRemovalWhileHeld) {
  add("f");
  auto held = sql_function_registry_lookup("f");
  ASSERT_TRUE(held);
  sql_function_registry_clear();
  EXPECT_FALSE(sql_function_registry_lookup("f"));
  auto r = (*held)->call({});
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, SqlValue::from_int(7));
}

TEST_F(FunctionRegistry, ReadersRunBesideAWriter) {
  std::thread writer([] {
    for (int i = 0; i < 200; ++i) add("f" + std::to_string(i));
  });
  std::size_t seen = 0;
  for (int i = 0; i < 200; ++i) {
    auto names = sql_function_registry_names();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    seen = std::max(seen, names.size());
    (void)sql_function_registry_lookup("F1");
  }
  writer.join();
  EXPECT_EQ(sql_function_registry_names().size(), 200u);
  EXPECT_LE(seen, 200u);
}

}  // namespace
}  // namespace quorvyn::sql
