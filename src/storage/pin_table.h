// Key pins of prepared two-phase-commit transactions.
//
// While a prepared transaction waits for its coordinator's decision, the keys it
// staged must not change, or its later commit would overwrite a newer value with a
// stale one. The engine owns one PinTable, hands it out through pinned_keys(), and
// refuses every ordinary write to a pinned key. Keys are encoded storage keys
// (model byte included); each pinned key has exactly one holder.
//
// Writers must check and append under one PinWriteScope: the scope holds the
// table's read lock until the append is done, and acquire() takes the write lock,
// so once acquire() has returned no write can land on a newly pinned key.
#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace quorvyn::storage {

class PinTable {
 public:
  PinTable() = default;
  PinTable(const PinTable&) = delete;
  PinTable& operator=(const PinTable&) = delete;

  // Number of pinned keys; read without the lock.
  std::size_t pinned_count() const noexcept { return pinned_count_.load(std::memory_order_acquire); }

  // A copy of the whole table (encoded key -> holder), for diagnostics and tests.
  std::map<std::string, std::string> pins() const;

 private:
  friend class PinWriteScope;
  friend std::optional<std::string> storage_pins_check(const PinTable& table, std::string_view encoded_key);
  friend std::optional<std::string> storage_pins_acquire(PinTable& table, const std::vector<std::string>& keys,
                                                         std::string_view txn_id);
  friend void storage_pins_release(PinTable& table, std::string_view txn_id);
  friend void storage_pins_restore(PinTable& table, std::map<std::string, std::string> pins);

  mutable std::shared_mutex mu_;
  std::map<std::string, std::string, std::less<>> pins_;
  std::atomic<std::size_t> pinned_count_{0};
};

// Holds the table's read lock for its lifetime. A writer opens one, checks every
// key of the write, appends while the scope is alive, then lets it go.
class PinWriteScope {
 public:
  explicit PinWriteScope(const PinTable& table) : table_(&table), lock_(table.mu_) {}
  // A refusal (class PreparedPinRefused) when the key is pinned and this thread
  // is not applying a prepared transaction's own writes.
  base::Status check(std::string_view encoded_key) const;

 private:
  const PinTable* table_;
  std::shared_lock<std::shared_mutex> lock_;
};

// The refusal text for a write to a pinned key, or none. Passes without the lock
// when nothing is pinned. A writer that must not race an acquire uses a
// PinWriteScope instead.
std::optional<std::string> storage_pins_check(const PinTable& table, std::string_view encoded_key);

// Pins every key for txn_id, all or nothing. A key held by txn_id already is
// accepted; a key held by another transaction refuses the whole request.
std::optional<std::string> storage_pins_acquire(PinTable& table, const std::vector<std::string>& keys,
                                                std::string_view txn_id);

// Removes every pin that txn_id holds.
void storage_pins_release(PinTable& table, std::string_view txn_id);

// Replaces the whole table (recovery of prepared transactions at start-up).
void storage_pins_restore(PinTable& table, std::map<std::string, std::string> pins);

// The refusal a writer returns for a pinned key's message.
base::EngineError storage_pin_refusal(std::string message);

// Per-thread switch that lets the two-phase-commit participant apply a prepared
// transaction's own writes past its pins. Restores the previous value on exit.
class PinBypass {
 public:
  PinBypass();
  ~PinBypass();
  PinBypass(const PinBypass&) = delete;
  PinBypass& operator=(const PinBypass&) = delete;

  static bool active() noexcept;

 private:
  bool previous_;
};

}  // namespace quorvyn::storage
