// AppendLogEngine: the durable Storage over a data directory of append-only
// segment files of checksummed frames.
//
// Every write (a put and a delete are one-record batches) appends one frame to
// the active segment under the storage lock, waits for group commit (one leader
// fsyncs for every commit appended before its flush), and only then updates the
// resident index (encoded key -> IndexEntry) and the value cache, in commit
// order: no reader sees a value that is not durable. A failed flush trips the durability latch, after which every
// read and write fails until the directory is reopened, because the in-memory
// index may describe writes that did not survive. Reopening replays the log.
//
// With engine "append-log-v2" an on-disk partition index (index/) is built at
// open and close; point reads use it while it is current, and in keys-off-heap
// mode it is the base of every read, the resident index holding only the delta.
//
// Locks: the storage lock (mu_) guards manifest, resident index, segment writer
// and estimates; it may be held while taking the value cache, locator cache,
// paged-index, segment-reader or pin locks, never the reverse. The rebuild lock
// of the on-disk index is taken before the storage lock. The commit mutex and
// the storage lock are never held together. Values are read with pread on
// descriptors kept open per segment, outside every cache lock.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "storage/cache.h"
#include "storage/crypto.h"
#include "storage/engine_meta.h"
#include "storage/frame.h"
#include "storage/lock.h"
#include "storage/manifest.h"
#include "storage/partition_index.h"
#include "storage/recovery.h"
#include "storage/storage.h"

namespace quorvyn::storage {

struct MaintenanceSignal;
struct CompactionReport;
struct BoundedCompactionReport;
struct SpaceReport;
class PagedIndex;
enum class IndexSnapshotState : std::uint8_t;

// Points where tests inject I/O failures (see StorageOpenOptions::fault_hook).
enum class StorageFaultPoint : std::uint8_t {
  SegmentSync,      // fsync of the active segment (group commit, flush, close, roll, snapshot)
  SegmentWrite,     // the append of a frame
  SegmentTruncate,  // the cut back after a failed append
  ManifestWrite,    // a manifest replacement (roll, compaction)
  GroupCommitLead,  // a group-commit leader about to read its flush target
};

// Returns an error to make the operation at that point fail, or success.
using StorageFaultHook = std::function<base::Status(StorageFaultPoint)>;

struct StorageOpenOptions {
  std::filesystem::path data_dir;
  std::string engine = kEngineAppendLogV1;
  std::uint64_t segment_max_bytes = 64ull << 20;
  std::uint64_t max_index_memory_mb = 0;  // 0 = no limit
  std::uint64_t index_cache_entries = 100000;
  std::uint32_t index_partition_count = 256;
  bool fsync = true;
  bool index_snapshot_enabled = false;
  bool index_keys_off_heap = false;
  // Byte budget of the value cache (besides its entry bound); 0 = entries only.
  std::uint64_t value_cache_max_bytes = 64ull << 20;
  // Segment descriptors kept open for reads; beyond it the least recently used
  // is closed and reopened on demand (0 is taken as 1).
  std::uint64_t max_open_segment_files = 256;
  // Open a directory whose engine.json declares a newer format than this build writes.
  bool allow_future_format_version = false;
  // Open a directory whose recovery found damage (failed frames, sealed
  // segments cut short, missing segment files) without the records behind it;
  // otherwise open refuses it and changes nothing.
  bool allow_checksum_failures = false;
  // Test-only fault injection; empty in production.
  StorageFaultHook fault_hook;
};

StorageOpenOptions storage_open_options_default(std::filesystem::path data_dir);

// What recovery found at open; open does not refuse damage, it reports it.
// The scan's own figures, plus what open did about a damaged (not merely
// torn) frame in the active segment: it seals that segment and appends to a
// fresh one, so new writes never land behind bytes recovery cannot read past.
struct RecoveryReport : RecoveryStats {
  bool rolled_past_corrupt_tail = false;
};

// An IndexEntry without value_len: where a record lives.
struct Locator {
  std::optional<std::uint64_t> expires_at_ms;
  std::uint64_t segment = 0;
  std::uint64_t offset = 0;
  std::uint64_t version = 0;
  std::uint32_t frame_len = 0;
  std::uint32_t member = IndexEntry::kSingleRecord;
  std::uint32_t member_offset = 0;
  std::uint32_t member_len = 0;

  static Locator from(const IndexEntry& e) {
    return Locator{e.expires_at_ms, e.segment, e.offset,        e.version,
                   e.frame_len,     e.member,  e.member_offset, e.member_len};
  }
  bool operator==(const Locator&) const = default;
};

inline Locator storage_locator_from_partition(const PartitionEntry& e) {
  const ValueLocation& l = e.location;
  return Locator{e.expires_at_ms, l.segment, l.offset, e.version, l.frame_len, l.member, l.member_offset, l.member_len};
}

using ResidentIndex = std::map<Bytes, IndexEntry, std::less<>>;
using LocatorPairs = std::vector<std::pair<Bytes, Locator>>;

class AppendLogEngine final : public Storage, public std::enable_shared_from_this<AppendLogEngine> {
 public:
  ~AppendLogEngine() override;

  base::Status put(StorageKey key, StorageValue value) override;
  base::Result<std::optional<StorageValue>> get(const StorageKey& key) override;
  base::Status delete_key(const StorageKey& key) override;
  base::Result<KeyValueList> scan_prefix(std::string_view prefix) override;
  std::optional<base::Result<ExpiredKeys>> list_expired(std::string_view prefix, const std::optional<Bytes>& after,
                                                        std::uint64_t limit) override;
  base::Status flush() override;
  base::Status close() override;
  base::Status commit_batch(std::vector<BatchOp> ops) override;
  bool commit_batch_is_durable_and_atomic() const override { return true; }
  std::shared_ptr<PinTable> pinned_keys() const override { return pins_; }
  base::Result<std::optional<StorageValue>> get_entry(const StorageKey& key) override;
  base::Result<NamespaceScanPage> scan_namespace(DataModel model, std::string_view database, std::string_view ns,
                                                 const NamespaceScanOptions& options) override;

  // The index-snapshot interval in records (0 = no periodic snapshots); set by
  // the start-up right after open.
  void set_index_snapshot_interval(std::uint64_t records);

  const std::filesystem::path& data_dir() const noexcept { return dir_; }
  const EngineMeta& meta() const noexcept { return meta_; }
  const RecoveryReport& recovery_report() const noexcept { return recovery_; }
  const StorageOpenOptions& options() const noexcept { return options_; }
  bool writes_v2_batches() const noexcept { return write_v2_; }
  bool memory_limit_enforced() const noexcept { return enforce_memory_limit_; }
  bool keys_off_heap() const noexcept { return keys_off_heap_; }
  // The engine recorded in engine.json is "append-log-v2": the on-disk
  // partition index is built at open and close and serves point reads.
  bool partition_index_in_use() const noexcept { return partition_in_use_; }
  bool is_encrypted() const noexcept { return encrypted(); }
  // 0 scanned, 1 exact snapshot, 2 snapshot plus tail replay.
  int load_mode() const noexcept { return load_mode_; }
  bool is_closed() const;
  // The durability latch's error when it has tripped.
  base::Status latch_check() const;
  // Group-commit flushes so far (diagnostics, tests).
  std::uint64_t group_commit_flushes() const noexcept { return flushes_.load(); }
  // The sequence of the last appended commit.
  std::uint64_t last_commit_sequence() const noexcept { return last_seq_.load(); }
  std::uint64_t last_auto_pass_ms() const noexcept { return last_pass_ms_.load(); }
  void set_last_auto_pass_ms(std::uint64_t ms) noexcept { last_pass_ms_.store(ms); }
  std::shared_ptr<MaintenanceSignal> maintenance_signal() const { return maintenance_; }

  // Compaction passes and space measurement (see compaction.h).
  base::Result<CompactionReport> run_full_compaction();
  base::Result<BoundedCompactionReport> run_bounded_compaction(std::uint64_t budget_bytes);
  SpaceReport measure_space() const;
  std::uint64_t segment_bytes() const;

  // Figures for diagnostics (see storage_metrics.h), each under its lock.
  std::uint64_t live_index_keys() const;
  std::uint64_t index_memory_bytes() const;
  std::uint64_t index_key_bytes() const;
  std::uint64_t locator_cache_entries();
  // The state of index.snapshot against the log (storage_metrics.h).
  IndexSnapshotState index_snapshot_label() const;

  // Copies for diagnostics and tests, each under the storage lock.
  Manifest manifest_copy() const;
  std::uint64_t active_length() const;

  // The on-disk partition index (append_log_paged.cc).
  // Rebuilds it from the current log state and empties the locator cache.
  base::Result<IndexManifest> rebuild_paged_index();
  // `storage index check`: the files against the current log state.
  PartitionIndexStats paged_index_stats() const;
  // The shared handle for `manifest` (none drops the held one). A handle whose
  // files cannot be opened gives none.
  std::shared_ptr<PagedIndex> paged_index_handle(const std::optional<IndexManifest>& manifest);
  // The handle when the on-disk manifest names exactly this log state, else none.
  std::shared_ptr<PagedIndex> paged_index_current_handle(const std::vector<std::uint64_t>& segments,
                                                         std::uint64_t active_len);
  // Keys-off-heap prefix collection: the on-disk index as base, overlaid by the
  // resident delta, minus the keys deleted since; expired pairs dropped; key order.
  base::Result<LocatorPairs> collect_prefix_off_heap(std::string_view prefix);
  // Segment descriptors currently open for reads.
  std::size_t open_segment_files();

 private:
  friend base::Result<std::shared_ptr<AppendLogEngine>> storage_open_append_log(StorageOpenOptions options,
                                                                                std::optional<Bytes> key);
  friend struct AppendLogAccess;

  AppendLogEngine() = default;

  struct CachedValue {
    Bytes value;
    std::uint64_t segment = 0;
    std::uint64_t offset = 0;
  };

  // Write side. Every write (put, delete, batch) is one PendingWrite: its
  // frame is appended under the storage lock, and it is applied to the index
  // and the value cache once durable (at once when fsync is off).
  struct PendingWrite {
    std::uint64_t seq = 0;
    bool single = false;  // one record in a one-record frame (put, delete)
    std::vector<BatchOp> ops;
    std::vector<Bytes> keys;             // encoded, one per op
    std::vector<Bytes> stored;           // sealed payloads when encrypted
    std::vector<MemberAddress> members;  // version-2 batch frames
    std::uint64_t segment = 0;
    std::uint64_t offset = 0;
    std::uint32_t frame_len = 0;
    std::uint64_t charge = 0;  // index memory of its puts
  };
  base::Status write_ops(std::vector<BatchOp> ops, bool single);
  std::string_view stored_payload(const PendingWrite& w, const std::vector<BatchOp>& ops, std::size_t i) const;
  base::Status memory_limit_check_locked(PendingWrite& w, const std::vector<BatchOp>& ops) const;
  void apply_write_locked(PendingWrite& w);
  // Applies the pending writes in order, up to sequence `upto` (all when none).
  void apply_pending_locked(std::optional<std::uint64_t> upto);
  // Flushes and applies every pending write before a pass that reads or
  // replaces the whole index (compaction); a failed flush trips the latch.
  base::Status settle_pending_locked(std::string_view barrier);
  // Removes index.snapshot and the partition index, so the next open replays the log.
  void remove_index_files_locked();
  base::Status latch_trip(std::string_view barrier, const base::EngineError& cause);
  base::Status inject(StorageFaultPoint point) const;
  base::Result<std::uint64_t> append_frame(std::string_view frame, std::uint64_t& offset_out);
  base::Status roll_segment();
  base::Status group_commit_wait(std::uint64_t seq);
  void maybe_snapshot_index(std::uint64_t records);
  void value_cache_put(const Bytes& key, Bytes value, std::uint64_t segment, std::uint64_t offset);
  void value_cache_remove(const Bytes& key);
  base::Status pin_check_locked(const std::vector<Bytes>& keys) const;
  bool encrypted() const noexcept { return cipher_.has_value(); }
  base::Result<Bytes> seal_payload(std::string_view payload) const;
  base::Result<Bytes> open_sealed(Bytes stored) const;
  // Writes index.snapshot from the current state; storage lock held.
  base::Status write_index_snapshot_locked();
  // The work of close() once the active segment is durable; storage lock held.
  void on_close_locked();
  void charge_put(const Bytes& key, const IndexEntry* old, std::uint32_t value_len);

  // Read side.
  base::Result<std::optional<StorageValue>> read_locator(const Bytes& key, const Locator& loc);
  base::Result<std::shared_ptr<platform::File>> segment_reader(std::uint64_t segment);
  void drop_segment_readers(const std::vector<std::uint64_t>& segments);
  base::Result<KeyValueList> resolve_pairs(LocatorPairs pairs);
  base::Result<std::optional<StorageValue>> get_by_encoded(const Bytes& encoded);
  // Where the newest record of a key lies: the resident index, then (keys off
  // heap) the on-disk index unless the key was deleted since it was built.
  base::Result<std::optional<Locator>> locate(const Bytes& encoded);
  base::Result<std::optional<StorageValue>> point_read(const Bytes& encoded);
  // A page of a namespace scan from key-ordered candidates.
  base::Result<NamespaceScanPage> page_from_candidates(LocatorPairs candidates, const NamespaceScanOptions& options,
                                                       ScanSource source);
  // index/index_manifest.json as on disk, re-read only when the file changed.
  std::optional<IndexManifest> index_manifest_on_disk() const;
  // Builds the partition index for the current log state; storage lock held.
  base::Result<IndexManifest> build_partition_index_locked();

  void release_dir_lock();

  // Fixed at open.
  std::filesystem::path dir_;
  StorageOpenOptions options_;
  EngineMeta meta_;
  std::optional<DataCipher> cipher_;  // present when values are sealed at rest
  bool write_v2_ = false;
  bool enforce_memory_limit_ = false;
  bool keys_off_heap_ = false;
  bool partition_in_use_ = false;
  std::uint32_t partition_count_ = 1;
  std::size_t page_cache_capacity_ = 1;
  int load_mode_ = 0;
  RecoveryReport recovery_;
  std::shared_ptr<PinTable> pins_;
  std::shared_ptr<MaintenanceSignal> maintenance_;

  std::mutex lock_file_mu_;
  DirLock dir_lock_;

  // Guarded by the storage lock; readers that change nothing take it shared.
  mutable std::shared_mutex mu_;
  Manifest manifest_;
  ResidentIndex index_;
  platform::File active_;
  std::uint64_t active_id_ = 0;
  std::uint64_t active_len_ = 0;
  std::uint64_t records_since_snapshot_ = 0;
  std::uint64_t snapshot_interval_ = 0;
  std::uint64_t index_memory_ = 0;
  std::uint64_t index_key_bytes_ = 0;
  bool closed_ = false;
  // Keys off heap: keys deleted since the on-disk index was built.
  std::set<Bytes, std::less<>> deleted_keys_;
  // Keys off heap: the resident index holds the whole live set (after a full
  // compaction, or when open could not build the on-disk index), so the
  // on-disk index is not consulted.
  bool resident_complete_ = false;
  // Appended, not yet durable writes in sequence order, and their index memory.
  std::deque<PendingWrite> pending_;
  std::uint64_t pending_memory_ = 0;

  // Caches, each under its own lock.
  // The value cache is split by key hash into shards, each holding its share
  // of the entry and byte bounds behind its own "value cache lock", so reads
  // on many threads do not queue on one lock. A small cache is one shard.
  struct ValueCacheShard {
    std::mutex mu;
    std::unique_ptr<LruCache<CachedValue>> cache;
  };
  std::vector<std::unique_ptr<ValueCacheShard>> value_shards_;
  ValueCacheShard& value_shard(std::string_view key);
  void value_cache_clear();
  std::mutex locator_cache_mu_;
  std::unique_ptr<LruCache<Locator>> locator_cache_;
  // Counts clears of the locator cache: a locator looked up in an index that
  // was replaced meanwhile is not cached.
  std::uint64_t locator_epoch_ = 0;

  // Read-only descriptors per segment, opened on first read, at most
  // max_open_segment_files of them (the least recently used is closed first; a
  // read still holding it keeps it open until it ends). Lookups share the lock.
  struct SegmentReader {
    std::shared_ptr<platform::File> file;
    std::atomic<std::uint64_t> last_use{0};
  };
  std::shared_mutex readers_mu_;
  std::map<std::uint64_t, SegmentReader> readers_;
  std::atomic<std::uint64_t> reader_clock_{0};

  // Rebuilding the on-disk index replaces its files: held exclusively by a
  // rebuild (taken before the storage lock), shared by readers of those files.
  mutable std::shared_mutex rebuild_mu_;
  // "paged index lock": the one shared handle of the on-disk index.
  std::mutex paged_mu_;
  std::shared_ptr<PagedIndex> paged_;
  // The parsed index manifest and the identity of the file it came from.
  struct ManifestWatch {
    bool valid = false;
    std::uint64_t dev = 0, ino = 0, size = 0;
    std::int64_t mtime_ns = 0, ctime_ns = 0;
    std::optional<IndexManifest> manifest;
  };
  mutable std::mutex manifest_watch_mu_;
  mutable ManifestWatch manifest_watch_;

  // Group commit.
  std::mutex commit_mu_;
  std::condition_variable commit_cv_;
  std::uint64_t durable_seq_ = 0;
  bool leader_active_ = false;
  std::atomic<std::uint64_t> last_seq_{0};
  std::atomic<std::uint64_t> flushes_{0};

  // Durability latch.
  mutable std::mutex latch_mu_;
  std::optional<std::string> latch_message_;
  std::atomic<bool> tripped_{false};

  std::atomic<std::uint64_t> last_pass_ms_{0};
};

// Opens (creating when new) a data directory. `key` is the optional 32-byte
// key-encryption key.
base::Result<std::shared_ptr<AppendLogEngine>> storage_open_append_log(StorageOpenOptions options,
                                                                       std::optional<Bytes> key = std::nullopt);

// The index charges of one resident entry.
inline std::uint64_t storage_index_charge(std::size_t key_len, std::uint32_t value_len) {
  return key_len + value_len + 48;
}
inline std::uint64_t storage_index_key_charge(std::size_t key_len) { return key_len + 64; }

}  // namespace quorvyn::storage
