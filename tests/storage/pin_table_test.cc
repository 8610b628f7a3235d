#include "storage/pin_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvyn::storage {
namespace {

using std::string_literals::operator""s;

// An encoded key: model byte, database, NUL, namespace, NUL, key.
std::string pin_key(std::string_view k) { return "\x01"s + "db" + '\0' + "ns" + '\0' + std::string(k); }

TEST(PinTableTest, EmptyTablePassesEveryWrite) {
  PinTable table;
  EXPECT_EQ(table.pinned_count(), 0u);
  EXPECT_FALSE(storage_pins_check(table, pin_key("a")).has_value());
  PinWriteScope scope(table);
  EXPECT_TRUE(scope.check(pin_key("a")).has_value());
}

TEST(PinTableTest, PinnedKeyIsRefusedUntilReleased) {
  PinTable table;
  ASSERT_FALSE(storage_pins_acquire(table, {pin_key("k")}, "t1").has_value());
  auto refusal = storage_pins_check(table, pin_key("k"));
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(*refusal,
            "write refused: key \x01"
            "db\0ns\0k"s +
                " is staged by prepared transaction `t1`, which must commit or abort first");
  {
    PinWriteScope scope(table);
    auto status = scope.check(pin_key("k"));
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().message(), *refusal);
    EXPECT_EQ(status.error().code(), "storage_prepared_pin");
    EXPECT_TRUE(scope.check(pin_key("other")).has_value());
  }
  storage_pins_release(table, "t1");
  EXPECT_FALSE(storage_pins_check(table, pin_key("k")).has_value());
  EXPECT_EQ(table.pinned_count(), 0u);
}

TEST(PinTableTest, AcquireIsAllOrNothing) {
  PinTable table;
  ASSERT_FALSE(storage_pins_acquire(table, {pin_key("b")}, "t1").has_value());
  auto refusal = storage_pins_acquire(table, {pin_key("a"), pin_key("b")}, "t2");
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(*refusal,
            "key \x01"
            "db\0ns\0b"s +
                " is already pinned by prepared transaction `t1`");
  EXPECT_FALSE(storage_pins_check(table, pin_key("a")).has_value());
  EXPECT_EQ(table.pinned_count(), 1u);
}

TEST(PinTableTest, ReacquireByHolderAndReleaseOnlyOwnPins) {
  PinTable table;
  ASSERT_FALSE(storage_pins_acquire(table, {pin_key("a"), pin_key("b")}, "t1").has_value());
  ASSERT_FALSE(storage_pins_acquire(table, {pin_key("a"), pin_key("b")}, "t1").has_value());
  ASSERT_FALSE(storage_pins_acquire(table, {pin_key("c")}, "t2").has_value());
  EXPECT_EQ(table.pinned_count(), 3u);
  storage_pins_release(table, "t1");
  EXPECT_EQ(table.pinned_count(), 1u);
  EXPECT_FALSE(storage_pins_check(table, pin_key("a")).has_value());
  EXPECT_TRUE(storage_pins_check(table, pin_key("c")).has_value());
  storage_pins_release(table, "nobody");
  EXPECT_EQ(table.pinned_count(), 1u);
}

TEST(PinTableTest, RestoreReplacesTheTable) {
  PinTable table;
  ASSERT_FALSE(storage_pins_acquire(table, {pin_key("a")}, "t1").has_value());
  storage_pins_restore(table, {{pin_key("x"), "t9"}, {pin_key("y"), "t9"}});
  EXPECT_EQ(table.pinned_count(), 2u);
  EXPECT_FALSE(storage_pins_check(table, pin_key("a")).has_value());
  EXPECT_TRUE(storage_pins_check(table, pin_key("y")).has_value());
  EXPECT_EQ(table.pins().begin()->second, "t9");
}

TEST(PinTableTest, BypassCoversOnlyItsThreadAndScope) {
  PinTable table;
  ASSERT_FALSE(storage_pins_acquire(table, {pin_key("k")}, "t1").has_value());
  {
    PinBypass bypass;
    EXPECT_FALSE(storage_pins_check(table, pin_key("k")).has_value());
    EXPECT_TRUE(PinWriteScope(table).check(pin_key("k")).has_value());
    bool other_thread_refused = false;
    std::thread([&] { other_thread_refused = storage_pins_check(table, pin_key("k")).has_value(); }).join();
    EXPECT_TRUE(other_thread_refused);
  }
  EXPECT_TRUE(storage_pins_check(table, pin_key("k")).has_value());
}

TEST(PinTableTest, InvalidUtf8InKeyIsRenderedWithReplacementCharacter) {
  PinTable table;
  std::string key = pin_key("\xff\xe2\x82");
  ASSERT_FALSE(storage_pins_acquire(table, {key}, "t1").has_value());
  auto refusal = storage_pins_check(table, key);
  ASSERT_TRUE(refusal.has_value());
  EXPECT_NE(refusal->find("ns\0\xEF\xBF\xBD\xEF\xBF\xBD is staged"s), std::string::npos) << *refusal;
}

// An acquire that returns while a writer holds its scope waits for that write;
// a writer that opens its scope after the acquire returned is refused.
TEST(PinTableTest, AcquireWaitsForWritesInFlight) {
  PinTable table;
  std::atomic<bool> appended{false};
  std::atomic<bool> scope_open{false};
  std::thread writer([&] {
    PinWriteScope scope(table);
    ASSERT_TRUE(scope.check(pin_key("k")).has_value());
    scope_open = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    appended = true;
  });
  while (!scope_open) std::this_thread::yield();
  ASSERT_FALSE(storage_pins_acquire(table, {pin_key("k")}, "t1").has_value());
  EXPECT_TRUE(appended.load());
  writer.join();
  EXPECT_FALSE(PinWriteScope(table).check(pin_key("k")).has_value());
}

}  // namespace
}  // namespace quorvyn::storage
