// Snapshot isolation over any Storage.
//
// The underlying storage only ever holds the newest committed value of a key. The
// store keeps in memory, for each key a recent commit replaced, the values that
// commit overwrote (its prior versions), for as long as an open transaction's
// snapshot still needs them. A snapshot is a commit timestamp: a transaction at
// snapshot s sees exactly the commits numbered <= s. Timestamps start at 0 with
// the process; nothing here is persisted.
//
// Commits are serialised by the commit lock, which is taken before the state
// lock and is the only store lock held across calls into the underlying storage.
// A commit records the prior versions of its keys before it applies its writes,
// so readers never see a half-applied commit through their snapshot.
//
// Memory is bounded: when the prior versions kept for open snapshots exceed
// MvccOptions::max_retained_bytes, the oldest snapshots are discarded and their
// transactions fail with StorageRefusalClass::SnapshotTooOld on their next read,
// scan or commit.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/error.h"
#include "storage/key.h"
#include "storage/storage.h"

namespace quorvyn::storage {

class MvccTxn;

struct MvccOptions {
  // Bound on the (estimated) bytes of prior versions and commit records kept for
  // open snapshots. Past it the oldest snapshots are discarded.
  std::uint64_t max_retained_bytes = 256ull << 20;
  // Wall clock in ms since the epoch, for expiry; the system clock when empty.
  std::function<std::uint64_t()> clock;
};

// A value that a commit replaced, and the newest snapshot that still sees it
// (the replacing commit's timestamp minus one). No value: the key was absent.
struct PriorVersion {
  std::optional<StorageValue> value;
  std::uint64_t seen_until = 0;
};

// What a transaction read: point-read keys and scanned prefixes (no recorded
// prefix is a prefix of another).
struct ReadSet {
  std::vector<Bytes> scanned_prefixes;
  std::unordered_set<Bytes> keys;
};

// One buffered write of a transaction; no value means a deletion.
struct BufferedWrite {
  std::optional<StorageValue> value;
  StorageKey key;
};

// Encoded key -> buffered write, in encoded-key order.
using WriteBuffer = std::map<Bytes, BufferedWrite, std::less<>>;

struct MvccState {
  std::uint64_t last_commit_ts = 0;
  std::map<Bytes, std::vector<PriorVersion>, std::less<>> versions;  // ascending seen_until, never empty
  std::map<Bytes, std::uint64_t, std::less<>> last_writer;
  std::map<std::uint64_t, std::vector<Bytes>> commit_log;
  std::map<std::uint64_t, std::uint64_t> active_snapshots;  // snapshot -> open transactions
  // Snapshots below the floor were discarded to respect the retention bound.
  std::uint64_t snapshot_floor = 0;
  std::uint64_t retained_bytes = 0;
  std::uint64_t snapshots_discarded = 0;
};

// A point-in-time view of the bookkeeping, for diagnostics and tests.
struct MvccStats {
  std::uint64_t last_commit_ts = 0;
  std::uint64_t version_keys = 0;
  std::uint64_t prior_versions = 0;
  std::uint64_t commit_records = 0;
  std::uint64_t last_writers = 0;
  std::uint64_t open_transactions = 0;
  std::uint64_t retained_bytes = 0;
  std::uint64_t snapshot_floor = 0;
  std::uint64_t snapshots_discarded = 0;
};

// The answer of the prior versions for one key at one snapshot.
struct SnapshotRead {
  enum class Kind : std::uint8_t { NoPriorVersion, Absent, Value };
  Kind kind = Kind::NoPriorVersion;
  std::optional<StorageValue> value;  // set for Kind::Value
};

// Encoded key -> (key, value), the form scans merge in.
using KeyValueMap = std::map<Bytes, std::pair<StorageKey, StorageValue>, std::less<>>;

class MvccStore {
 public:
  static std::shared_ptr<MvccStore> create(std::shared_ptr<Storage> base, MvccOptions options = {});
  MvccStore(std::shared_ptr<Storage> base, MvccOptions options);
  MvccStore(const MvccStore&) = delete;
  MvccStore& operator=(const MvccStore&) = delete;

  const std::shared_ptr<Storage>& base() const noexcept { return base_; }
  const MvccOptions& options() const noexcept { return options_; }
  std::uint64_t now_ms() const;
  MvccStats stats() const;

  // Snapshot registration. begin registers last_commit_ts; end releases and
  // prunes; move re-registers at last_commit_ts when that differs from `current`
  // and stores it there (under the state lock), returning whether it moved.
  std::uint64_t begin_snapshot();
  void end_snapshot(std::uint64_t snapshot);
  bool move_snapshot(std::atomic<std::uint64_t>& current);

  // What the prior versions say about `encoded_key` at `snapshot`. Refuses a
  // discarded snapshot with SnapshotTooOld.
  base::Result<SnapshotRead> snapshot_read(std::string_view encoded_key, std::uint64_t snapshot) const;
  // The committed value of `key` at `snapshot`: prior versions, then the base,
  // then prior versions again (a commit may have applied in between).
  base::Result<std::optional<StorageValue>> read_at(const StorageKey& key, std::string_view encoded_key,
                                                    std::uint64_t snapshot) const;
  // The committed entries under `prefix` at `snapshot`, by encoded key.
  base::Result<KeyValueMap> snapshot_scan(std::uint64_t snapshot, std::string_view prefix) const;

  // Validates and applies a transaction's writes (encoded-key order). Returns the
  // number of writes applied.
  base::Result<std::uint64_t> commit_writes(std::uint64_t snapshot, WriteBuffer writes, std::optional<ReadSet> reads);

  // Applies a prepared two-phase-commit transaction's writes past their pins and
  // records them as a commit, without a conflict check (the pins kept every other
  // writer away). Prior versions are recorded before the apply.
  base::Status commit_prepared(std::vector<BatchOp> ops);

 private:
  struct Write {
    Bytes encoded;
    StorageKey key;
    std::optional<StorageValue> value;
  };
  struct Validation {
    std::uint64_t snapshot = 0;
    std::optional<ReadSet> reads;
  };
  // Caller holds the commit lock. Reads the before-images, validates when asked,
  // records the prior versions, applies the writes and records the commit.
  base::Result<std::uint64_t> apply_locked(std::vector<Write> writes, std::optional<Validation> validation,
                                           bool prepared);
  base::Status validate_locked(const std::vector<Write>& writes, const Validation& validation) const;

  std::shared_ptr<Storage> base_;
  MvccOptions options_;
  mutable std::mutex state_mu_;
  MvccState state_;
  std::mutex commit_mu_;
};

// Opens a transaction at the newest commit.
std::shared_ptr<MvccTxn> storage_mvcc_begin(const std::shared_ptr<MvccStore>& store);

// Commits and ends the transaction (also on refusal). Conflicts are refused with
// class WriteConflict; a discarded snapshot with class SnapshotTooOld.
base::Result<std::uint64_t> storage_mvcc_commit(std::shared_ptr<MvccTxn> txn);

// Bookkeeping steps on the state; the caller holds the store's state lock.
// Register/release count open transactions per snapshot. Prune drops what no
// served snapshot needs, discarding the oldest snapshots while the retained
// bytes exceed the bound.
void storage_mvcc_register_snapshot(MvccState& state, std::uint64_t snapshot);
void storage_mvcc_release_snapshot(MvccState& state, std::uint64_t snapshot);
void storage_mvcc_prune(MvccState& state, std::uint64_t max_retained_bytes);

// What the prior versions say about `encoded_key` at `snapshot`.
base::Result<SnapshotRead> storage_mvcc_snapshot_read(const MvccStore& store, std::string_view encoded_key,
                                                      std::uint64_t snapshot);

// The committed entries under `prefix` at `snapshot`, in encoded-key order.
base::Result<KeyValueList> storage_mvcc_snapshot_scan(const MvccStore& store, std::uint64_t snapshot,
                                                      std::string_view prefix);

// For each key under `prefix` with a prior version visible at `snapshot`: the key
// bytes and that version's value. Caller holds the state lock.
std::vector<std::pair<Bytes, std::optional<StorageValue>>> storage_mvcc_prefix_versions(const MvccState& state,
                                                                                        std::uint64_t snapshot,
                                                                                        std::string_view prefix);

// The refusals of a commit, exact texts.
base::EngineError storage_mvcc_write_conflict(std::uint64_t snapshot, std::uint64_t conflicting_commit);
base::EngineError storage_mvcc_serialization_failure(std::uint64_t snapshot, std::uint64_t conflicting_commit);
base::EngineError storage_mvcc_snapshot_too_old(std::uint64_t snapshot, std::uint64_t floor,
                                                std::uint64_t max_retained_bytes);

}  // namespace quorvyn::storage
