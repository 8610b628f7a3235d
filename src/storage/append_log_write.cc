// The commit path: segment append with roll, single-record writes, atomic
// batches, group commit and the durability latch; flush and close.
#include <unistd.h>

#include <cerrno>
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

// Writes all of `data` at the end of `file`, continuing short writes and
// retrying interrupted ones.
base::Status write_append_all(const platform::File& file, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(file.fd(), data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::fail(platform::io_error_from_errno(errno));
    }
    if (n == 0) {
      return base::fail(
          base::EngineError::io(std::make_error_code(std::errc::io_error), "failed to write whole buffer"));
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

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
  if (written) written = write_append_all(active_, frame);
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
  if (auto s = latch_check(); !s) return s;
  if (auto s = storage_check_key_parts(key.database, key.ns); !s) return s;
  if (auto s =
          storage_check_record_fits(key.database.size() + key.ns.size() + key.key.size() + 2, value.payload.size());
      !s) {
    return s;
  }
  Bytes sealed;
  std::string_view stored = value.payload;
  if (encrypted()) {
    auto s = seal_payload(value.payload);
    if (!s) return base::fail(s.error());
    sealed = std::move(*s);
    stored = sealed;
  }
  std::uint64_t seq = 0;
  {
    std::lock_guard lock(mu_);
    if (closed_) return base::fail(write_closed_error());
    Bytes encoded = storage_encode_key(key);
    PinWriteScope pins(*pins_);
    if (auto s = pins.check(encoded); !s) return s;
    auto it = index_.find(encoded);
    const IndexEntry* old = it == index_.end() ? nullptr : &it->second;
    std::uint64_t old_charge = old ? storage_index_charge(encoded.size(), old->value_len) : 0;
    std::uint64_t estimate =
        index_memory_ + storage_index_charge(encoded.size(), static_cast<std::uint32_t>(stored.size())) - old_charge;
    if (enforce_memory_limit_ && options_.max_index_memory_mb < (1ull << 44) &&
        (options_.max_index_memory_mb << 20) < estimate) {
      return base::fail(base::EngineError::storage_refused(
          base::StorageRefusalClass::CapacityRefused, write_memory_limit_text(estimate, options_.max_index_memory_mb)));
    }
    RecordView rv{std::string_view(encoded).substr(1),   stored,    value.version,
                  expiry_to_stored(value.expires_at_ms), key.model, kOpPut};
    auto frame = encode_record_frame_v1(rv);
    if (!frame) return base::fail(frame.error());
    std::uint64_t offset = 0;
    auto segment = append_frame(*frame, offset);
    if (!segment) return base::fail(segment.error());
    seq = last_seq_.fetch_add(1) + 1;
    IndexEntry entry{value.expires_at_ms,
                     *segment,
                     offset,
                     value.version,
                     static_cast<std::uint32_t>(frame->size()),
                     static_cast<std::uint32_t>(stored.size())};
    charge_put(encoded, old, entry.value_len);
    if (keys_off_heap_) deleted_keys_.erase(encoded);
    if (old) {
      it->second = entry;
    } else {
      index_.emplace(encoded, entry);
    }
    value_cache_put(encoded, std::move(value.payload), *segment, offset);
    maybe_snapshot_index(1);
  }
  return group_commit_wait(seq);
}

base::Status AppendLogEngine::delete_key(const StorageKey& key) {
  if (auto s = latch_check(); !s) return s;
  if (auto s = storage_check_key_parts(key.database, key.ns); !s) return s;
  std::uint64_t seq = 0;
  {
    std::lock_guard lock(mu_);
    if (closed_) return base::fail(write_closed_error());
    Bytes encoded = storage_encode_key(key);
    PinWriteScope pins(*pins_);
    if (auto s = pins.check(encoded); !s) return s;
    RecordView rv{std::string_view(encoded).substr(1), {}, 0, kNoExpiry, key.model, kOpDelete};
    auto frame = encode_record_frame_v1(rv);
    if (!frame) return base::fail(frame.error());
    std::uint64_t offset = 0;
    auto segment = append_frame(*frame, offset);
    if (!segment) return base::fail(segment.error());
    seq = last_seq_.fetch_add(1) + 1;
    if (auto it = index_.find(encoded); it != index_.end()) {
      std::uint64_t charge = storage_index_charge(encoded.size(), it->second.value_len);
      std::uint64_t key_charge = storage_index_key_charge(encoded.size());
      index_memory_ = index_memory_ >= charge ? index_memory_ - charge : 0;
      index_key_bytes_ = index_key_bytes_ >= key_charge ? index_key_bytes_ - key_charge : 0;
      index_.erase(it);
    }
    if (keys_off_heap_) deleted_keys_.insert(encoded);
    value_cache_remove(encoded);
    maybe_snapshot_index(1);
  }
  return group_commit_wait(seq);
}

base::Status AppendLogEngine::commit_batch(std::vector<BatchOp> ops) {
  if (auto s = latch_check(); !s) return s;
  if (ops.empty()) return {};
  for (const auto& op : ops) {
    const StorageKey& k = op.key();
    if (auto s = storage_check_key_parts(k.database, k.ns); !s) return s;
  }
  std::vector<Bytes> keys;
  keys.reserve(ops.size());
  for (const auto& op : ops) keys.push_back(storage_encode_key(op.key()));
  std::vector<Bytes> sealed(ops.size());
  std::vector<std::string_view> stored(ops.size());
  std::uint64_t seq = 0;
  {
    std::lock_guard lock(mu_);
    if (closed_) return base::fail(write_closed_error());
    PinWriteScope pins(*pins_);
    for (const auto& k : keys) {
      if (auto s = pins.check(k); !s) return s;
    }
    std::int64_t estimate = static_cast<std::int64_t>(index_memory_);
    std::vector<RecordView> records;
    records.reserve(ops.size());
    for (std::size_t i = 0; i < ops.size(); ++i) {
      const Bytes& k = keys[i];
      std::int64_t old_charge = 0;
      if (auto it = index_.find(k); it != index_.end()) {
        old_charge = static_cast<std::int64_t>(storage_index_charge(k.size(), it->second.value_len));
      }
      if (auto* put = std::get_if<BatchOp::Put>(&ops[i].op)) {
        stored[i] = put->value.payload;
        if (encrypted()) {
          auto sealed_payload = seal_payload(put->value.payload);
          if (!sealed_payload) return base::fail(sealed_payload.error());
          sealed[i] = std::move(*sealed_payload);
          stored[i] = sealed[i];
        }
        if (auto s = storage_check_record_fits(k.size() - 1, stored[i].size()); !s) return s;
        records.push_back(RecordView{std::string_view(k).substr(1), stored[i], put->value.version,
                                     expiry_to_stored(put->value.expires_at_ms), put->key.model, kOpPut});
        estimate += static_cast<std::int64_t>(k.size() + stored[i].size() + 48) - old_charge;
      } else {
        records.push_back(RecordView{std::string_view(k).substr(1), {}, 0, kNoExpiry, ops[i].key().model, kOpDelete});
        estimate -= old_charge;
      }
    }
    if (enforce_memory_limit_ && options_.max_index_memory_mb < (1ull << 44) &&
        (options_.max_index_memory_mb << 20) < static_cast<std::uint64_t>(std::max<std::int64_t>(estimate, 0))) {
      return base::fail(base::EngineError::storage_refused(
          base::StorageRefusalClass::CapacityRefused,
          fmt::format("index memory limit reached: committing this transaction would exceed max_index_memory_mb={} "
                      "(storage.engine = append-log-v2). Compact, raise the limit, or delete keys.",
                      options_.max_index_memory_mb)));
    }
    Bytes frame;
    std::vector<MemberAddress> members;
    if (write_v2_) {
      auto encoded = encode_batch_frame_v2(records);
      if (!encoded) return base::fail(encoded.error());
      frame = std::move(encoded->frame);
      members = std::move(encoded->members);
    } else {
      auto encoded = encode_batch_frame_v1(records);
      if (!encoded) return base::fail(encoded.error());
      frame = std::move(*encoded);
    }
    std::uint64_t offset = 0;
    auto segment = append_frame(frame, offset);
    if (!segment) return base::fail(segment.error());
    seq = last_seq_.fetch_add(1) + 1;
    for (std::size_t i = 0; i < ops.size(); ++i) {
      Bytes& k = keys[i];
      auto it = index_.find(k);
      if (auto* put = std::get_if<BatchOp::Put>(&ops[i].op)) {
        IndexEntry entry{put->value.expires_at_ms,
                         *segment,
                         offset,
                         put->value.version,
                         static_cast<std::uint32_t>(frame.size()),
                         static_cast<std::uint32_t>(stored[i].size()),
                         static_cast<std::uint32_t>(i)};
        if (i < members.size()) {
          entry.member_offset = members[i].offset;
          entry.member_len = members[i].length;
        }
        if (keys_off_heap_) deleted_keys_.erase(k);
        if (it == index_.end()) {
          index_key_bytes_ += storage_index_key_charge(k.size());
          index_.emplace(k, entry);
        } else {
          it->second = entry;
        }
        value_cache_put(k, std::move(put->value.payload), *segment, offset);
      } else {
        if (it != index_.end()) {
          std::uint64_t key_charge = storage_index_key_charge(k.size());
          index_key_bytes_ = index_key_bytes_ >= key_charge ? index_key_bytes_ - key_charge : 0;
          index_.erase(it);
        }
        if (keys_off_heap_) deleted_keys_.insert(k);
        value_cache_remove(k);
      }
    }
    index_memory_ = static_cast<std::uint64_t>(std::max<std::int64_t>(estimate, 0));
    maybe_snapshot_index(ops.size());
  }
  return group_commit_wait(seq);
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
      if (synced) {
        on_close_locked();
        closed_ = true;
      } else {
        closed_ = true;
        lock.unlock();
        result = latch_trip("close", synced.error());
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
