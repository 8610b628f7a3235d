// A Storage held entirely in memory: one ordered map under one mutex. For tests
// of the modules above storage and for throw-away stores; nothing survives the
// object. Batches are atomic (applied under the lock) but never durable, so by
// default it answers false to commit_batch_is_durable_and_atomic; tests that need
// a store that claims durability (two-phase commit, raft snapshots) can ask for it.
// Like the engine, it keeps a key pin table and refuses ordinary writes to pinned keys.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "storage/storage.h"

namespace quorvyn::storage {

struct MemoryStorageOptions {
  // What commit_batch_is_durable_and_atomic answers.
  bool claim_durable = false;
  // Wall clock in ms for expiry; the system clock when empty (tests inject one).
  std::function<std::uint64_t()> clock;
};

class MemoryStorage final : public Storage {
 public:
  MemoryStorage() : MemoryStorage(MemoryStorageOptions{}) {}
  explicit MemoryStorage(MemoryStorageOptions options);

  static std::shared_ptr<MemoryStorage> create(MemoryStorageOptions options = {}) {
    return std::make_shared<MemoryStorage>(std::move(options));
  }

  base::Status put(StorageKey key, StorageValue value) override;
  base::Result<std::optional<StorageValue>> get(const StorageKey& key) override;
  base::Status delete_key(const StorageKey& key) override;
  base::Result<KeyValueList> scan_prefix(std::string_view prefix) override;
  std::optional<base::Result<ExpiredKeys>> list_expired(std::string_view prefix, const std::optional<Bytes>& after,
                                                        std::uint64_t limit) override;
  base::Status flush() override { return {}; }
  base::Status close() override { return {}; }
  base::Status commit_batch(std::vector<BatchOp> ops) override;
  bool commit_batch_is_durable_and_atomic() const override { return options_.claim_durable; }
  std::shared_ptr<PinTable> pinned_keys() const override { return pins_; }
  base::Result<std::optional<StorageValue>> get_entry(const StorageKey& key) override { return get(key); }
  base::Result<NamespaceScanPage> scan_namespace(DataModel model, std::string_view database, std::string_view ns,
                                                 const NamespaceScanOptions& options) override;

  // Number of stored entries, expired ones included.
  std::size_t size() const;

 private:
  std::uint64_t now_ms() const;

  MemoryStorageOptions options_;
  std::shared_ptr<PinTable> pins_;
  mutable std::mutex mu_;
  std::map<Bytes, StorageValue, std::less<>> entries_;  // encoded key -> value
};

}  // namespace quorvyn::storage
