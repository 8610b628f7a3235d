// The read side: value reads through the value cache and per-segment
// descriptors, point reads, prefix scans, expired-key listing and namespace pages.
#include <algorithm>
#include <cerrno>

#include "platform/clock.h"
#include "storage/append_log.h"
#include "storage/append_log_recovery.h"
#include "storage/paged_index.h"
#include "storage/segment.h"

namespace quorvyn::storage {

namespace {

bool read_has_prefix(std::string_view key, std::string_view prefix) { return key.substr(0, prefix.size()) == prefix; }

// A segment file that vanished between the index lookup and the read: a
// compaction replaced it, and the key must be looked up again.
bool read_segment_vanished(const base::EngineError& e) {
  return e.kind() == base::EngineError::Kind::Io && e.io_code() == std::errc::no_such_file_or_directory;
}

}  // namespace

base::Result<Bytes> AppendLogEngine::seal_payload(std::string_view payload) const {
  return storage_seal(*cipher_, payload);
}

base::Result<Bytes> AppendLogEngine::open_sealed(Bytes stored) const { return storage_open_sealed(*cipher_, stored); }

base::Result<std::shared_ptr<platform::File>> AppendLogEngine::segment_reader(std::uint64_t segment) {
  {
    std::shared_lock lock(readers_mu_);
    if (auto it = readers_.find(segment); it != readers_.end()) {
      it->second.last_use.store(reader_clock_.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      return it->second.file;
    }
  }
  auto file = platform::File::open(storage_segment_path(dir_, segment), platform::File::Mode::ReadOnly);
  if (!file) return base::fail(file.error());
  std::unique_lock lock(readers_mu_);
  if (auto it = readers_.find(segment); it != readers_.end()) return it->second.file;  // opened meanwhile
  std::size_t cap = static_cast<std::size_t>(std::max<std::uint64_t>(1, options_.max_open_segment_files));
  while (readers_.size() >= cap) {
    auto oldest = readers_.begin();
    for (auto it = readers_.begin(); it != readers_.end(); ++it) {
      if (it->second.last_use.load(std::memory_order_relaxed) <
          oldest->second.last_use.load(std::memory_order_relaxed)) {
        oldest = it;
      }
    }
    readers_.erase(oldest);
  }
  auto [it, inserted] = readers_.try_emplace(segment);
  it->second.file = std::make_shared<platform::File>(std::move(*file));
  it->second.last_use.store(reader_clock_.fetch_add(1, std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  return it->second.file;
}

void AppendLogEngine::drop_segment_readers(const std::vector<std::uint64_t>& segments) {
  std::unique_lock lock(readers_mu_);
  for (auto id : segments) readers_.erase(id);
}

std::size_t AppendLogEngine::open_segment_files() {
  std::shared_lock lock(readers_mu_);
  return readers_.size();
}

base::Result<std::optional<StorageValue>> AppendLogEngine::read_locator(const Bytes& key, const Locator& loc) {
  if (storage_is_expired(loc.expires_at_ms, platform::wall_clock_ms())) return std::nullopt;
  {
    ValueCacheShard& shard = value_shard(key);
    std::lock_guard lock(shard.mu);
    if (CachedValue* hit = shard.cache->lookup(key); hit && hit->segment == loc.segment && hit->offset == loc.offset) {
      return StorageValue{hit->value, loc.version, loc.expires_at_ms};
    }
  }
  auto reader = segment_reader(loc.segment);
  if (!reader) return base::fail(reader.error());
  auto stored = append_log_read_stored_value(**reader, loc);
  if (!stored) return base::fail(stored.error());
  auto plain = encrypted() ? open_sealed(std::move(*stored)) : std::move(stored);
  if (!plain) return base::fail(plain.error());
  value_cache_put(key, *plain, loc.segment, loc.offset);
  return StorageValue{std::move(*plain), loc.version, loc.expires_at_ms};
}

base::Result<std::optional<StorageValue>> AppendLogEngine::get_by_encoded(const Bytes& encoded) {
  for (int attempt = 0;; ++attempt) {
    auto loc = locate(encoded);
    if (!loc) return base::fail(loc.error());
    if (!*loc) return std::nullopt;
    auto value = read_locator(encoded, **loc);
    if (value || attempt >= 3 || !read_segment_vanished(value.error())) return value;
  }
}

base::Result<std::optional<StorageValue>> AppendLogEngine::get(const StorageKey& key) {
  if (auto s = latch_check(); !s) return base::fail(s.error());
  if (auto s = storage_check_key_parts(key.database, key.ns); !s) return base::fail(s.error());
  return get_by_encoded(storage_encode_key(key));
}

base::Result<std::optional<StorageValue>> AppendLogEngine::get_entry(const StorageKey& key) {
  if (auto s = latch_check(); !s) return base::fail(s.error());
  if (auto s = storage_check_key_parts(key.database, key.ns); !s) return base::fail(s.error());
  Bytes encoded = storage_encode_key(key);
  // Without the on-disk partition index the resident index answers point reads.
  if (!partition_in_use_) return get_by_encoded(encoded);
  return point_read(encoded);
}

base::Result<KeyValueList> AppendLogEngine::resolve_pairs(LocatorPairs pairs) {
  KeyValueList out;
  out.reserve(pairs.size());
  for (auto& [encoded, loc] : pairs) {
    auto value = read_locator(encoded, loc);
    if (!value && read_segment_vanished(value.error())) value = get_by_encoded(encoded);
    if (!value) return base::fail(value.error());
    if (!*value) continue;
    auto key = storage_decode_key(encoded);
    if (!key) return base::fail(key.error());
    out.emplace_back(std::move(*key), std::move(**value));
  }
  return out;
}

base::Result<KeyValueList> AppendLogEngine::scan_prefix(std::string_view prefix) {
  if (auto s = latch_check(); !s) return base::fail(s.error());
  if (keys_off_heap_) {
    auto pairs = collect_prefix_off_heap(prefix);
    if (!pairs) return base::fail(pairs.error());
    return resolve_pairs(std::move(*pairs));
  }
  LocatorPairs pairs;
  {
    std::uint64_t now = platform::wall_clock_ms();
    std::shared_lock lock(mu_);
    for (auto it = index_.lower_bound(prefix); it != index_.end() && read_has_prefix(it->first, prefix); ++it) {
      if (storage_is_expired(it->second.expires_at_ms, now)) continue;
      pairs.emplace_back(it->first, Locator::from(it->second));
    }
  }
  return resolve_pairs(std::move(pairs));
}

std::optional<base::Result<ExpiredKeys>> AppendLogEngine::list_expired(std::string_view prefix,
                                                                       const std::optional<Bytes>& after,
                                                                       std::uint64_t limit) {
  if (auto s = latch_check(); !s) return base::Result<ExpiredKeys>(base::fail(s.error()));
  // Off heap the resident index is only a delta: expiry is left to compaction.
  if (keys_off_heap_) return std::nullopt;
  limit = std::max<std::uint64_t>(limit, 1);
  std::vector<Bytes> expired;
  std::optional<Bytes> cursor;
  {
    std::uint64_t now = platform::wall_clock_ms();
    std::shared_lock lock(mu_);
    auto it = after ? index_.upper_bound(*after) : index_.lower_bound(prefix);
    std::uint64_t examined = 0;
    for (; it != index_.end() && examined < limit && read_has_prefix(it->first, prefix); ++it) {
      ++examined;
      if (storage_is_expired(it->second.expires_at_ms, now)) expired.push_back(it->first);
      if (examined == limit) cursor = it->first;
    }
  }
  ExpiredKeys out;
  out.next_after = std::move(cursor);
  for (const auto& encoded : expired) {
    auto key = storage_decode_key(encoded);
    if (!key) return base::Result<ExpiredKeys>(base::fail(key.error()));
    out.keys.push_back(std::move(*key));
  }
  return base::Result<ExpiredKeys>(std::move(out));
}

base::Result<NamespaceScanPage> AppendLogEngine::scan_namespace(DataModel model, std::string_view database,
                                                                std::string_view ns,
                                                                const NamespaceScanOptions& options) {
  if (auto s = latch_check(); !s) return base::fail(s.error());
  if (auto s = storage_check_key_parts(database, ns); !s) return base::fail(s.error());
  Bytes prefix = storage_encode_namespace_prefix(model, database, ns) + options.prefix;
  std::uint64_t page_size = namespace_page_size(options);
  std::uint64_t now = platform::wall_clock_ms();
  if (keys_off_heap_) {
    auto candidates = collect_prefix_off_heap(prefix);
    if (!candidates) return base::fail(candidates.error());
    return page_from_candidates(std::move(*candidates), options, ScanSource::PagedIndex);
  }
  NamespaceScanPage page;
  page.source = ScanSource::ResidentIndex;
  std::shared_lock<std::shared_mutex> rebuild(rebuild_mu_, std::defer_lock);
  if (partition_in_use_) rebuild.lock();
  // The page, value reads included, is built under the storage lock: a page is
  // bounded and the locators cannot move under it.
  std::shared_lock lock(mu_);
  if (partition_in_use_) {
    // A current on-disk index holds exactly the resident keys; it answers
    // without walking the resident map. A failed read falls back to the walk.
    if (auto handle = paged_index_current_handle(manifest_.segments, active_len_)) {
      if (auto found = handle->scan_prefix(prefix)) {
        LocatorPairs candidates;
        candidates.reserve(found->size());
        for (auto& [k, entry] : *found) candidates.emplace_back(std::move(k), storage_locator_from_partition(entry));
        return page_from_candidates(std::move(candidates), options, ScanSource::PagedIndex);
      }
    }
  }
  auto it = index_.lower_bound(prefix);
  if (options.after && *options.after >= prefix) it = index_.upper_bound(*options.after);
  std::vector<ResidentIndex::const_iterator> collected;
  for (; it != index_.end() && read_has_prefix(it->first, prefix); ++it) {
    if (storage_is_expired(it->second.expires_at_ms, now)) continue;
    if (collected.size() == page_size) {
      page.next_after = collected.back()->first;
      break;
    }
    collected.push_back(it);
  }
  for (auto c : collected) {
    auto value = read_locator(c->first, Locator::from(c->second));
    if (!value) return base::fail(value.error());
    if (!*value) continue;
    auto key = storage_decode_key(c->first);
    if (!key) return base::fail(key.error());
    page.items.emplace_back(std::move(*key), std::move(**value));
  }
  return page;
}

}  // namespace quorvyn::storage
