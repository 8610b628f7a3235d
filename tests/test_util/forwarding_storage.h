// A Storage that hands every operation to an in-memory store, for tests that
// need to watch or break one or two operations: derive from it and override
// only those. The inner store claims durable, atomic batches, as the engine's
// callers expect of a real store.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/memory_storage.h"
#include "storage/storage.h"

namespace quorvyn::test_util {

class ForwardingStorage : public storage::Storage {
 public:
  std::shared_ptr<storage::MemoryStorage> inner =
      storage::MemoryStorage::create(storage::MemoryStorageOptions{.claim_durable = true, .clock = {}});

  base::Status put(storage::StorageKey k, storage::StorageValue v) override {
    return inner->put(std::move(k), std::move(v));
  }
  base::Result<std::optional<storage::StorageValue>> get(const storage::StorageKey& k) override {
    return inner->get(k);
  }
  base::Status delete_key(const storage::StorageKey& k) override { return inner->delete_key(k); }
  base::Result<storage::KeyValueList> scan_prefix(std::string_view p) override { return inner->scan_prefix(p); }
  std::optional<base::Result<storage::ExpiredKeys>> list_expired(std::string_view p,
                                                                 const std::optional<storage::Bytes>& after,
                                                                 std::uint64_t limit) override {
    return inner->list_expired(p, after, limit);
  }
  base::Status flush() override { return inner->flush(); }
  base::Status close() override { return inner->close(); }
  base::Status commit_batch(std::vector<storage::BatchOp> ops) override { return inner->commit_batch(std::move(ops)); }
  bool commit_batch_is_durable_and_atomic() const override { return inner->commit_batch_is_durable_and_atomic(); }
  std::shared_ptr<storage::PinTable> pinned_keys() const override { return inner->pinned_keys(); }
  base::Result<std::optional<storage::StorageValue>> get_entry(const storage::StorageKey& k) override {
    return inner->get_entry(k);
  }
  base::Result<storage::NamespaceScanPage> scan_namespace(storage::DataModel m, std::string_view db,
                                                          std::string_view ns,
                                                          const storage::NamespaceScanOptions& o) override {
    return inner->scan_namespace(m, db, ns, o);
  }
};

}  // namespace quorvyn::test_util
