// Helpers for the MVCC and pin tests: key/value builders and a Storage that
// wraps the in-memory store with a pin table, injectable apply failures and a
// hook that runs in the middle of an apply.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "storage/memory_storage.h"
#include "storage/mvcc_store.h"
#include "storage/mvcc_txn.h"
#include "storage/pin_table.h"
#include "storage/storage.h"
#include "test_util/forwarding_storage.h"

namespace quorvyn::storage::mvcc_test {

inline StorageKey key_of(std::string k, std::string db = "db", DataModel model = DataModel::Document,
                         std::string ns = "ns") {
  return StorageKey{std::move(db), model, std::move(ns), std::move(k)};
}

inline StorageValue value_of(std::string payload, std::optional<std::uint64_t> expires = std::nullopt) {
  return StorageValue{std::move(payload), 0, expires};
}

inline std::string payload_of(const base::Result<std::optional<StorageValue>>& r) {
  if (!r) return "<error: " + r.error().to_string() + ">";
  if (!r->has_value()) return "<absent>";
  return (*r)->payload;
}

// An in-memory store that enforces a pin table the way the durable engine does
// (check and apply under one PinWriteScope), and lets a test fail or observe an
// apply.
class TestStorage final : public test_util::ForwardingStorage {
 public:
  std::shared_ptr<PinTable> pins = std::make_shared<PinTable>();
  bool fail_next_write = false;
  // Runs inside commit_batch/put/delete after the pin check, before the apply.
  std::function<void()> during_apply;
  // Runs inside commit_batch after a successful apply, before it returns.
  std::function<void()> after_apply;

  base::Status put(StorageKey key, StorageValue value) override {
    PinWriteScope scope(*pins);
    if (auto s = guard(scope, key); !s) return s;
    return inner->put(std::move(key), std::move(value));
  }
  base::Status delete_key(const StorageKey& key) override {
    PinWriteScope scope(*pins);
    if (auto s = guard(scope, key); !s) return s;
    return inner->delete_key(key);
  }
  base::Status commit_batch(std::vector<BatchOp> ops) override {
    PinWriteScope scope(*pins);
    for (const BatchOp& op : ops) {
      if (auto s = scope.check(storage_encode_key(op.key())); !s) return s;
    }
    if (auto s = injected(); !s) return s;
    auto applied = inner->commit_batch(std::move(ops));
    if (applied && after_apply) after_apply();
    return applied;
  }
  std::shared_ptr<PinTable> pinned_keys() const override { return pins; }

 private:
  base::Status guard(const PinWriteScope& scope, const StorageKey& key) {
    if (auto s = scope.check(storage_encode_key(key)); !s) return s;
    return injected();
  }
  base::Status injected() {
    if (during_apply) during_apply();
    if (fail_next_write) {
      fail_next_write = false;
      return base::fail(base::EngineError::storage("injected apply failure"));
    }
    return {};
  }
};

// Commits one write of `k` = `v` in its own transaction.
inline base::Result<std::uint64_t> commit_put(const std::shared_ptr<MvccStore>& store, const std::string& k,
                                              const std::string& v) {
  auto txn = storage_mvcc_begin(store);
  if (auto s = txn->put(key_of(k), value_of(v)); !s) return base::fail(s.error());
  return storage_mvcc_commit(std::move(txn));
}

}  // namespace quorvyn::storage::mvcc_test
