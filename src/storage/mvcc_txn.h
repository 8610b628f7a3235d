// One transaction of an MvccStore, usable wherever a Storage is.
//
// Writes go into a private buffer; reads see the transaction's own writes over a
// fixed snapshot of committed data; nothing reaches the underlying storage until
// storage_mvcc_commit. Dropping the last reference without committing is the
// rollback. With read tracking on, point-read keys and scanned prefixes are
// recorded so that the commit can refuse a serialization conflict.
//
// A transaction is meant for one thread at a time, but every operation takes its
// own locks. Its buffer and read-set locks are never held while a store lock is
// taken. Once committed or ended, every operation is refused.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "storage/mvcc_store.h"
#include "storage/storage.h"

namespace quorvyn::storage {

class MvccTxn final : public Storage {
 public:
  // Use storage_mvcc_begin; the snapshot must already be registered.
  MvccTxn(std::shared_ptr<MvccStore> store, std::uint64_t snapshot);
  ~MvccTxn() override;
  MvccTxn(const MvccTxn&) = delete;
  MvccTxn& operator=(const MvccTxn&) = delete;

  base::Status put(StorageKey key, StorageValue value) override;
  base::Result<std::optional<StorageValue>> get(const StorageKey& key) override;
  base::Status delete_key(const StorageKey& key) override;
  base::Result<KeyValueList> scan_prefix(std::string_view prefix) override;
  // A transaction cannot list expired keys.
  std::optional<base::Result<ExpiredKeys>> list_expired(std::string_view prefix, const std::optional<Bytes>& after,
                                                        std::uint64_t limit) override {
    return std::nullopt;
  }
  base::Status flush() override { return {}; }
  base::Status close() override { return {}; }
  // Buffers each op in order; the batch is only applied by the commit.
  base::Status commit_batch(std::vector<BatchOp> ops) override;
  bool commit_batch_is_durable_and_atomic() const override { return false; }
  std::shared_ptr<PinTable> pinned_keys() const override { return nullptr; }
  base::Result<std::optional<StorageValue>> get_entry(const StorageKey& key) override { return get(key); }
  base::Result<NamespaceScanPage> scan_namespace(DataModel model, std::string_view database, std::string_view ns,
                                                 const NamespaceScanOptions& options) override;

  std::uint64_t snapshot() const noexcept { return snapshot_.load(); }
  const std::shared_ptr<MvccStore>& store() const noexcept { return store_; }
  bool ended() const noexcept { return ended_.load(); }

 private:
  friend base::Result<std::uint64_t> storage_mvcc_commit(std::shared_ptr<MvccTxn> txn);
  friend void storage_mvcc_txn_track_reads(MvccTxn& txn);
  friend bool storage_mvcc_txn_refresh_snapshot(MvccTxn& txn);
  friend std::uint64_t storage_mvcc_txn_write_count(const MvccTxn& txn);
  friend WriteBuffer storage_mvcc_txn_save_writes(const MvccTxn& txn);
  friend void storage_mvcc_txn_restore_writes(MvccTxn& txn, const WriteBuffer& saved);
  friend std::vector<std::pair<StorageKey, std::optional<StorageValue>>> mvcc_txn_pending_writes(const MvccTxn& txn);
  friend void storage_mvcc_txn_drop(MvccTxn& txn);
  friend std::vector<Bytes> storage_mvcc_txn_scanned_prefixes(const MvccTxn& txn);

  base::Status check_open() const;
  base::Status buffer(StorageKey key, std::optional<StorageValue> value);
  void record_scan(const Bytes& prefix);
  // Releases the snapshot once (after commit or on drop).
  void release();

  std::shared_ptr<MvccStore> store_;
  std::atomic<std::uint64_t> snapshot_;
  std::atomic<bool> ended_{false};
  std::mutex life_mu_;  // orders end and refresh; taken before the store's state lock
  bool released_ = false;
  mutable std::mutex writes_mu_;
  WriteBuffer writes_;
  mutable std::mutex reads_mu_;
  std::optional<ReadSet> reads_;
};

// Switches read tracking on (serializable validation at commit); idempotent.
void storage_mvcc_txn_track_reads(MvccTxn& txn);

// Moves the snapshot to the newest commit while nothing is buffered and, with
// read tracking on, nothing has been read yet (those reads are validated at the
// snapshot they were made at); true when it moved.
bool storage_mvcc_txn_refresh_snapshot(MvccTxn& txn);

// Number of buffered writes (distinct keys).
std::uint64_t storage_mvcc_txn_write_count(const MvccTxn& txn);

// Savepoints: a copy of the buffer, and restoring from such a copy (the copy
// stays usable for another restore). Snapshot and read set are not part of it.
WriteBuffer storage_mvcc_txn_save_writes(const MvccTxn& txn);
void storage_mvcc_txn_restore_writes(MvccTxn& txn, const WriteBuffer& saved);

// A copy of the buffered writes in encoded-key order (no value: a deletion).
std::vector<std::pair<StorageKey, std::optional<StorageValue>>> mvcc_txn_pending_writes(const MvccTxn& txn);

// The scan prefixes recorded by read tracking (empty when it is off).
std::vector<Bytes> storage_mvcc_txn_scanned_prefixes(const MvccTxn& txn);

// Ends the transaction without committing: discards the buffer and releases the
// snapshot. Idempotent; the destructor does it too.
void storage_mvcc_txn_drop(MvccTxn& txn);

}  // namespace quorvyn::storage
