// The commit path: segment append with roll, single-record writes, atomic
// batches, group commit and the durability latch; flush and close.
#include <cstdio>

#include <fmt/format.h>
#include <xxhash.h>

#include "platform/clock.h"
#include "storage/append_log.h"
#include "storage/frame.h"
#include "storage/maintenance.h"
#include "storage/pin_table.h"
#include "storage/segment.h"

namespace quorvyn::storage {

namespace {

base::EngineError write_closed_error() { return base::EngineError::storage("storage is closed"); }

std::string write_memory_limit_text(std::uint64_t estimate, std::uint64_t limit_mb) {
  return fmt::format(
      "index memory limit reached: ~{} MiB would exceed max_index_memory_mb={} (storage.engine = append-log-v2). "
      "Compact, raise the limit, or delete keys.",
      estimate >> 20, limit_mb);
}

}  // namespace

AppendLogEngine::~AppendLogEngine() {
  if (maintenance_) storage_maintenance_stop(*maintenance_);
  release_dir_lock();
}

void AppendLogEngine::release_dir_lock() {
  std::lock_guard lock(lock_file_mu_);
  dir_lock_.release();
}

base::Status AppendLogEngine::inject(StorageFaultPoint point) const {
  return options_.fault_hook ? options_.fault_hook(point) : base::Status{};
}

base::Status AppendLogEngine::latch_check() const {
  if (!tripped_.load(std::memory_order_acquire)) return {};
  std::lock_guard lock(latch_mu_);
  return base::fail(base::EngineError::storage(latch_message_.value_or("durability failure")));
}

base::Status AppendLogEngine::latch_trip(std::string_view barrier, const base::EngineError& cause) {
  std::string copy;
  {
    std::lock_guard lock(latch_mu_);
    if (!latch_message_) {
      latch_message_ = fmt::format(
          "{}: the {} barrier failed ({}). This store can no longer vouch for what is on disk, so it refuses every "
          "further read and write rather than serving an in-memory index it cannot confirm. Close this handle and "
          "reopen the data directory: the log is replayed on open and is the authority on what actually survived.",
          "durability failure", barrier, cause.message());
    }
    copy = *latch_message_;
  }
  tripped_.store(true, std::memory_order_release);
  return base::fail(base::EngineError::storage(std::move(copy)));
}

bool AppendLogEngine::is_closed() const {
  std::lock_guard lock(mu_);
  return closed_;
}

Manifest AppendLogEngine::manifest_copy() const {
  std::lock_guard lock(mu_);
  return manifest_;
}

std::uint64_t AppendLogEngine::active_length() const {
  std::lock_guard lock(mu_);
  return active_len_;
}

void AppendLogEngine::set_index_snapshot_interval(std::uint64_t records) {
  std::lock_guard lock(mu_);
  snapshot_interval_ = records;
}

// Seals the active segment and starts the next one. Storage lock held.
base::Status AppendLogEngine::roll_segment() {
  if (options_.fsync) {
    base::Status synced = inject(StorageFaultPoint::SegmentSync);
    if (synced) synced = active_.sync_data();
    // Commits already acknowledged as appended may sit in this segment; if it
    // cannot be made durable nothing later can be vouched for.
    if (!synced) return latch_trip("segment_roll", synced.error());
  }
  std::uint64_t id = manifest_.next_id;
  std::filesystem::path path = storage_segment_path(dir_, id);
  {
    auto fresh = platform::File::open(path, platform::File::Mode::CreateTruncate);
    if (!fresh) return base::fail(fresh.error());
    if (auto s = fresh->sync(); !s) return s;
  }
  Manifest next = manifest_;
  next.segments.push_back(id);
  next.next_id = id + 1;
  if (auto s = inject(StorageFaultPoint::ManifestWrite); !s) return s;
  if (auto s = storage_write_manifest(next, storage_manifest_path(dir_)); !s) return s;
  auto reopened = platform::File::open(path, platform::File::Mode::Append);
  if (!reopened) return base::fail(reopened.error());
  manifest_ = std::move(next);
  active_ = std::move(*reopened);
  active_id_ = id;
  active_len_ = 0;
  return {};
}

// Appends one frame to the active segment, rolling first when it would not fit.
// Returns the segment id; `offset_out` receives the frame's offset. Storage lock held.
base::Result<std::uint64_t> AppendLogEngine::append_frame(std::string_view frame, std::uint64_t& offset_out) {
  if (active_len_ > 0 && options_.segment_max_bytes < active_len_ + frame.size()) {
    if (auto s = roll_segment(); !s) return base::fail(s.error());
  }
  std::uint64_t offset = active_len_;
  base::Status written = inject(StorageFaultPoint::SegmentWrite);
  if (written) written = active_.write_all(frame);
  if (!written) {
    base::Status cut = inject(StorageFaultPoint::SegmentTruncate);
    if (cut) cut = active_.truncate(offset);
    if (cut) return base::fail(written.error());
    base::EngineError err = base::EngineError::storage(fmt::format(
        "append failed ({}) and the segment could not be restored to its last known-good length ({}); the active "
        "segment may hold a partial frame at offset {}",
        written.error().message(), cut.error().message(), offset));
    // A partial frame may now sit where the next frame would go: refuse
    // everything until a reopen replays the log and cuts the torn tail.
    (void)latch_trip("append", err);
    return base::fail(std::move(err));
  }
  active_len_ = offset + frame.size();
  offset_out = offset;
  return active_id_;
}

void AppendLogEngine::value_cache_put(const Bytes& key, Bytes value, std::uint64_t segment, std::uint64_t offset) {
  std::uint64_t weight = key.size() + value.size();
  ValueCacheShard& shard = value_shard(key);
  std::lock_guard lock(shard.mu);
  shard.cache->insert(key, CachedValue{std::move(value), segment, offset}, weight);
}

void AppendLogEngine::value_cache_remove(const Bytes& key) {
  ValueCacheShard& shard = value_shard(key);
  std::lock_guard lock(shard.mu);
  shard.cache->remove(key);
}

AppendLogEngine::ValueCacheShard& AppendLogEngine::value_shard(std::string_view key) {
  if (value_shards_.size() == 1) return *value_shards_[0];
  return *value_shards_[XXH3_64bits(key.data(), key.size()) % value_shards_.size()];
}

void AppendLogEngine::value_cache_clear() {
  for (auto& shard : value_shards_) {
    std::lock_guard lock(shard->mu);
    shard->cache->clear();
  }
}

base::Status AppendLogEngine::group_commit_wait(std::uint64_t seq) {
  if (!options_.fsync) return {};
  std::unique_lock lk(commit_mu_);
  while (durable_seq_ < seq) {
    if (tripped_.load(std::memory_order_acquire)) break;
    if (leader_active_) {
      commit_cv_.wait(lk);
      continue;
    }
    leader_active_ = true;
    lk.unlock();
    (void)inject(StorageFaultPoint::GroupCommitLead);
    base::Status flushed;
    std::uint64_t target = 0;
    base::Result<platform::File> dup = base::fail(write_closed_error());
    {
      std::lock_guard storage_lock(mu_);
      dup = active_.duplicate();
      target = last_seq_.load();
    }
    if (!dup) {
      flushed = base::fail(dup.error());
    } else {
      flushed = inject(StorageFaultPoint::SegmentSync);
      if (flushed) flushed = dup->sync_data();
      dup->close();
    }
    flushes_.fetch_add(1);
    lk.lock();
    leader_active_ = false;
    if (!flushed) {
      auto err = latch_trip("group_commit", flushed.error());
      commit_cv_.notify_all();
      return err;
    }
    durable_seq_ = std::max(durable_seq_, target);
    commit_cv_.notify_all();
  }
  lk.unlock();
  return latch_check();
}

void AppendLogEngine::maybe_snapshot_index(std::uint64_t records) {
  if (!options_.index_snapshot_enabled || keys_off_heap_ || snapshot_interval_ == 0) return;
  records_since_snapshot_ += records;
  if (records_since_snapshot_ < snapshot_interval_) return;
  records_since_snapshot_ = 0;
  if (options_.fsync) {
    base::Status synced = inject(StorageFaultPoint::SegmentSync);
    if (synced) synced = active_.sync_data();
    if (!synced) {
      // The snapshot would describe frames that may not be on disk.
      (void)latch_trip("index_snapshot", synced.error());
      return;
    }
    // Everything appended is durable now, so the snapshot may describe it.
    apply_pending_locked(std::nullopt);
  }
  if (auto s = write_index_snapshot_locked(); !s) {
    std::fprintf(
        stderr, "%s",
        fmt::format("[storage] periodic index snapshot failed (restart will scan the log): {}\n", s.error().message())
            .c_str());
  }
}

void AppendLogEngine::charge_put(const Bytes& key, const IndexEntry* old, std::uint32_t value_len) {
  if (old) {
    std::uint64_t old_charge = storage_index_charge(key.size(), old->value_len);
    index_memory_ = index_memory_ >= old_charge ? index_memory_ - old_charge : 0;
  } else {
    index_key_bytes_ += storage_index_key_charge(key.size());
  }
  index_memory_ += storage_index_charge(key.size(), value_len);
}

base::Status AppendLogEngine::put(StorageKey key, StorageValue value) {
  std::vector<BatchOp> ops;
  ops.push_back(BatchOp::put(std::move(key), std::move(value)));
  return write_ops(std::move(ops), true);
}

base::Status AppendLogEngine::delete_key(const StorageKey& key) {
  std::vector<BatchOp> ops;
  ops.push_back(BatchOp::remove(key));
  return write_ops(std::move(ops), true);
}

base::Status AppendLogEngine::commit_batch(std::vector<BatchOp> ops) { return write_ops(std::move(ops), false); }

base::Status AppendLogEngine::write_ops(std::vector<BatchOp> ops, bool single) {
  if (auto s = latch_check(); !s) return s;
  if (ops.empty()) return {};
  PendingWrite w;
  w.single = single;
  w.keys.reserve(ops.size());
  if (encrypted()) w.stored.resize(ops.size());
  for (const auto& op : ops) {
    const StorageKey& k = op.key();
    if (auto s = storage_check_key_parts(k.database, k.ns); !s) return s;
    w.keys.push_back(storage_encode_key(k));
  }
  // Sealing happens before the lock: writers do not queue behind the cipher.
  for (std::size_t i = 0; i < ops.size(); ++i) {
    auto* put = std::get_if<BatchOp::Put>(&ops[i].op);
    if (put == nullptr) continue;
    if (encrypted()) {
      auto sealed = seal_payload(put->value.payload);
      if (!sealed) return base::fail(sealed.error());
      w.stored[i] = std::move(*sealed);
    }
    if (auto s = storage_check_record_fits(w.keys[i].size() - 1, stored_payload(w, ops, i).size()); !s) return s;
  }
  std::uint64_t seq = 0;
  {
    std::lock_guard lock(mu_);
    if (closed_) return base::fail(write_closed_error());
    PinWriteScope pins(*pins_);
    for (const auto& k : w.keys) {
      if (auto s = pins.check(k); !s) return s;
    }
    if (auto s = memory_limit_check_locked(w, ops); !s) return s;
    std::vector<RecordView> records;
    records.reserve(ops.size());
    for (std::size_t i = 0; i < ops.size(); ++i) {
      std::string_view fkey = std::string_view(w.keys[i]).substr(1);
      if (const auto* put = std::get_if<BatchOp::Put>(&ops[i].op)) {
        records.push_back(RecordView{fkey, stored_payload(w, ops, i), put->value.version,
                                     expiry_to_stored(put->value.expires_at_ms), put->key.model, kOpPut});
      } else {
        records.push_back(RecordView{fkey, {}, 0, kNoExpiry, ops[i].key().model, kOpDelete});
      }
    }
    Bytes frame;
    if (single) {
      auto encoded = encode_record_frame_v1(records[0]);
      if (!encoded) return base::fail(encoded.error());
      frame = std::move(*encoded);
    } else if (write_v2_) {
      auto encoded = encode_batch_frame_v2(records);
      if (!encoded) return base::fail(encoded.error());
      frame = std::move(encoded->frame);
      w.members = std::move(encoded->members);
    } else {
      auto encoded = encode_batch_frame_v1(records);
      if (!encoded) return base::fail(encoded.error());
      frame = std::move(*encoded);
    }
    auto segment = append_frame(frame, w.offset);
    if (!segment) return base::fail(segment.error());
    seq = last_seq_.fetch_add(1) + 1;
    w.seq = seq;
    w.segment = *segment;
    w.frame_len = static_cast<std::uint32_t>(frame.size());
    w.ops = std::move(ops);
    if (options_.fsync) {
      // Readers see the write once the flush that makes it durable is done: a
      // value whose flush fails is never observed.
      pending_memory_ += w.charge;
      pending_.push_back(std::move(w));
    } else {
      apply_write_locked(w);
    }
    maybe_snapshot_index(records.size());
  }
  if (auto s = group_commit_wait(seq); !s) return s;
  if (options_.fsync) {
    std::lock_guard lock(mu_);
    apply_pending_locked(seq);
  }
  return {};
}

std::string_view AppendLogEngine::stored_payload(const PendingWrite& w, const std::vector<BatchOp>& ops,
                                                 std::size_t i) const {
  if (encrypted()) return w.stored[i];
  const auto* put = std::get_if<BatchOp::Put>(&ops[i].op);
  return put ? std::string_view(put->value.payload) : std::string_view();
}

base::Status AppendLogEngine::memory_limit_check_locked(PendingWrite& w, const std::vector<BatchOp>& ops) const {
  // Writes appended but not yet applied count as resident already.
  std::int64_t estimate = static_cast<std::int64_t>(index_memory_ + pending_memory_);
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const Bytes& k = w.keys[i];
    std::int64_t old_charge = 0;
    if (auto it = index_.find(k); it != index_.end()) {
      old_charge = static_cast<std::int64_t>(storage_index_charge(k.size(), it->second.value_len));
    }
    if (ops[i].is_put()) {
      std::uint64_t charge =
          storage_index_charge(k.size(), static_cast<std::uint32_t>(stored_payload(w, ops, i).size()));
      w.charge += charge;
      estimate += static_cast<std::int64_t>(charge) - old_charge;
    } else {
      estimate -= old_charge;
    }
  }
  const std::uint64_t wanted = static_cast<std::uint64_t>(std::max<std::int64_t>(estimate, 0));
  if (enforce_memory_limit_ && options_.max_index_memory_mb < (1ull << 44) &&
      (options_.max_index_memory_mb << 20) < wanted) {
    return base::fail(base::EngineError::storage_refused(
        base::StorageRefusalClass::CapacityRefused, write_memory_limit_text(wanted, options_.max_index_memory_mb)));
  }
  return {};
}

void AppendLogEngine::apply_write_locked(PendingWrite& w) {
  for (std::size_t i = 0; i < w.ops.size(); ++i) {
    const Bytes& k = w.keys[i];
    auto it = index_.find(k);
    if (auto* put = std::get_if<BatchOp::Put>(&w.ops[i].op)) {
      IndexEntry entry{put->value.expires_at_ms,
                       w.segment,
                       w.offset,
                       put->value.version,
                       w.frame_len,
                       static_cast<std::uint32_t>(stored_payload(w, w.ops, i).size()),
                       w.single ? IndexEntry::kSingleRecord : static_cast<std::uint32_t>(i)};
      if (i < w.members.size()) {
        entry.member_offset = w.members[i].offset;
        entry.member_len = w.members[i].length;
      }
      charge_put(k, it == index_.end() ? nullptr : &it->second, entry.value_len);
      if (keys_off_heap_) deleted_keys_.erase(k);
      if (it == index_.end()) {
        index_.emplace(k, entry);
      } else {
        it->second = entry;
      }
      value_cache_put(k, std::move(put->value.payload), w.segment, w.offset);
    } else {
      if (it != index_.end()) {
        std::uint64_t charge = storage_index_charge(k.size(), it->second.value_len);
        std::uint64_t key_charge = storage_index_key_charge(k.size());
        index_memory_ = index_memory_ >= charge ? index_memory_ - charge : 0;
        index_key_bytes_ = index_key_bytes_ >= key_charge ? index_key_bytes_ - key_charge : 0;
        index_.erase(it);
      }
      if (keys_off_heap_) deleted_keys_.insert(k);
      value_cache_remove(k);
    }
  }
  pending_memory_ = pending_memory_ >= w.charge ? pending_memory_ - w.charge : 0;
}

void AppendLogEngine::apply_pending_locked(std::optional<std::uint64_t> upto) {
  while (!pending_.empty() && (!upto || pending_.front().seq <= *upto)) {
    apply_write_locked(pending_.front());
    pending_.pop_front();
  }
}

base::Status AppendLogEngine::settle_pending_locked(std::string_view barrier) {
  if (pending_.empty()) return {};
  // Writes in sealed segments were flushed when their segment was sealed; one
  // flush of the active segment covers the rest.
  base::Status synced = inject(StorageFaultPoint::SegmentSync);
  if (synced) synced = active_.sync_data();
  if (!synced) return latch_trip(barrier, synced.error());
  apply_pending_locked(std::nullopt);
  return {};
}

base::Status AppendLogEngine::flush() {
  if (auto s = latch_check(); !s) return s;
  base::Status synced;
  {
    std::lock_guard lock(mu_);
    synced = inject(StorageFaultPoint::SegmentSync);
    if (synced) synced = active_.sync_data();
  }
  if (!synced) return latch_trip("flush", synced.error());
  return {};
}

base::Status AppendLogEngine::close() {
  if (maintenance_) storage_maintenance_stop(*maintenance_);
  base::Status result;
  {
    // Close rebuilds the on-disk index: no reader may be reading its files.
    std::unique_lock<std::shared_mutex> rebuild(rebuild_mu_, std::defer_lock);
    if (partition_in_use_) rebuild.lock();
    std::unique_lock lock(mu_);
    if (!closed_) {
      base::Status synced = inject(StorageFaultPoint::SegmentSync);
      if (synced) synced = active_.sync_data();
      closed_ = true;
      if (synced && !tripped_.load(std::memory_order_acquire)) {
        apply_pending_locked(std::nullopt);
        on_close_locked();
      } else {
        // The index in memory may describe writes that did not survive: leave
        // nothing behind that would let the next open skip replaying the log.
        remove_index_files_locked();
        lock.unlock();
        if (!synced) result = latch_trip("close", synced.error());
      }
    }
  }
  {
    std::lock_guard lock(locator_cache_mu_);
    locator_cache_->clear();
    ++locator_epoch_;
  }
  release_dir_lock();
  return result;
}

}  // namespace quorvyn::storage
