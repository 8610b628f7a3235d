// The engine's use of the on-disk partition index: the shared handle, the
// point read behind get_entry, the keys-off-heap prefix collection, rebuilds
// and statistics.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "platform/clock.h"
#include "storage/append_log.h"
#include "storage/paged_index.h"

namespace quorvyn::storage {

namespace {

bool paged_has_prefix(std::string_view key, std::string_view prefix) { return key.substr(0, prefix.size()) == prefix; }

// A segment file that vanished between the lookup and the read: a compaction
// replaced it, so the key is looked up again.
bool paged_segment_vanished(const base::EngineError& e) {
  return e.kind() == base::EngineError::Kind::Io && e.io_code() == std::errc::no_such_file_or_directory;
}

// The on-disk pairs in key order, a key listed twice keeping its last pair.
LocatorPairs paged_base_pairs(PartitionPairs found) {
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  LocatorPairs out;
  out.reserve(found.size());
  for (auto& [key, entry] : found) {
    if (!out.empty() && out.back().first == key) {
      out.back().second = storage_locator_from_partition(entry);
    } else {
      out.emplace_back(std::move(key), storage_locator_from_partition(entry));
    }
  }
  return out;
}

}  // namespace

std::optional<IndexManifest> AppendLogEngine::index_manifest_on_disk() const {
  // The manifest is replaced through a rename, so a changed file shows as a
  // changed identity; an unchanged one is not parsed again.
  std::filesystem::path path = storage_index_manifest_path(dir_);
  std::lock_guard lock(manifest_watch_mu_);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    manifest_watch_ = ManifestWatch{};
    return std::nullopt;
  }
  ManifestWatch seen;
  seen.valid = true;
  seen.dev = st.st_dev;
  seen.ino = st.st_ino;
  seen.size = static_cast<std::uint64_t>(st.st_size);
  seen.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  seen.ctime_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  const ManifestWatch& w = manifest_watch_;
  if (w.valid && w.dev == seen.dev && w.ino == seen.ino && w.size == seen.size && w.mtime_ns == seen.mtime_ns &&
      w.ctime_ns == seen.ctime_ns) {
    return w.manifest;
  }
  seen.manifest = storage_index_manifest_read(dir_);
  manifest_watch_ = seen;
  return manifest_watch_.manifest;
}

std::shared_ptr<PagedIndex> AppendLogEngine::paged_index_handle(const std::optional<IndexManifest>& manifest) {
  std::lock_guard lock(paged_mu_);
  if (!manifest) {
    paged_.reset();
    return nullptr;
  }
  if (paged_ && paged_->manifest().segments == manifest->segments &&
      paged_->manifest().active_len == manifest->active_len && paged_->manifest() == *manifest) {
    return paged_;
  }
  paged_ = PagedIndex::open(dir_, *manifest, page_cache_capacity_);
  return paged_;
}

std::shared_ptr<PagedIndex> AppendLogEngine::paged_index_current_handle(const std::vector<std::uint64_t>& segments,
                                                                        std::uint64_t active_len) {
  auto manifest = index_manifest_on_disk();
  if (manifest && !storage_index_manifest_is_stale(segments, active_len, *manifest)) {
    return paged_index_handle(manifest);
  }
  return paged_index_handle(std::nullopt);
}

base::Result<std::optional<Locator>> AppendLogEngine::locate(const Bytes& encoded) {
  {
    std::shared_lock lock(mu_);
    if (auto it = index_.find(encoded); it != index_.end()) return Locator::from(it->second);
    if (!keys_off_heap_ || resident_complete_ || deleted_keys_.contains(encoded)) return std::nullopt;
  }
  std::shared_lock rebuild(rebuild_mu_);
  auto handle = paged_index_handle(index_manifest_on_disk());
  if (!handle) return std::nullopt;
  auto found = handle->get(encoded);
  if (!found) return base::fail(found.error());
  if (!*found) return std::nullopt;
  // A write or delete that landed while the on-disk index was read is newer.
  std::shared_lock lock(mu_);
  if (auto it = index_.find(encoded); it != index_.end()) return Locator::from(it->second);
  if (resident_complete_ || deleted_keys_.contains(encoded)) return std::nullopt;
  return storage_locator_from_partition(**found);
}

base::Result<std::optional<StorageValue>> AppendLogEngine::point_read(const Bytes& encoded) {
  auto current_manifest = [this]() -> std::optional<IndexManifest> {
    std::shared_lock lock(mu_);
    auto m = index_manifest_on_disk();
    if (!m || storage_index_manifest_is_stale(manifest_.segments, active_len_, *m)) return std::nullopt;
    return m;
  };
  std::optional<Locator> cached;
  std::uint64_t epoch = 0;
  {
    std::lock_guard lock(locator_cache_mu_);
    epoch = locator_epoch_;
  }
  if (!current_manifest()) return get_by_encoded(encoded);
  {
    std::lock_guard lock(locator_cache_mu_);
    if (Locator* hit = locator_cache_->lookup(encoded)) cached = *hit;
  }
  // The value is read after the locator-cache lock is released: no cache lock
  // is held across file input.
  if (cached) {
    auto value = read_locator(encoded, *cached);
    if (!value && paged_segment_vanished(value.error())) return get_by_encoded(encoded);
    return value;
  }
  auto handle = paged_index_handle(current_manifest());
  if (!handle) return get_by_encoded(encoded);
  auto found = handle->get(encoded);
  if (!found) return get_by_encoded(encoded);  // the log answers instead
  if (!*found) return std::nullopt;
  Locator loc = storage_locator_from_partition(**found);
  {
    std::lock_guard lock(locator_cache_mu_);
    if (locator_epoch_ == epoch) locator_cache_->insert(encoded, loc);
  }
  auto value = read_locator(encoded, loc);
  if (!value && paged_segment_vanished(value.error())) return get_by_encoded(encoded);
  return value;
}

base::Result<LocatorPairs> AppendLogEngine::collect_prefix_off_heap(std::string_view prefix) {
  std::uint64_t now = platform::wall_clock_ms();
  std::shared_lock rebuild(rebuild_mu_);
  bool complete = false;
  {
    std::shared_lock lock(mu_);
    complete = resident_complete_;
  }
  LocatorPairs base;
  if (!complete) {
    // The base is collected before the storage lock is taken, so that lock
    // covers only the in-memory delta.
    if (auto handle = paged_index_handle(index_manifest_on_disk())) {
      auto found = handle->scan_prefix(prefix);
      if (!found) return base::fail(found.error());
      base = paged_base_pairs(std::move(*found));
    }
  }
  std::map<Bytes, Locator, std::less<>> working;
  {
    std::shared_lock lock(mu_);
    if (!resident_complete_) {
      for (auto& [k, loc] : base) working.emplace_hint(working.end(), std::move(k), loc);
    }
    for (auto it = index_.lower_bound(prefix); it != index_.end() && paged_has_prefix(it->first, prefix); ++it) {
      working.insert_or_assign(it->first, Locator::from(it->second));
    }
    if (!resident_complete_) {
      for (auto it = deleted_keys_.lower_bound(prefix); it != deleted_keys_.end() && paged_has_prefix(*it, prefix);
           ++it) {
        working.erase(*it);
      }
    }
  }
  LocatorPairs out;
  out.reserve(working.size());
  for (auto& [k, loc] : working) {
    if (!storage_is_expired(loc.expires_at_ms, now)) out.emplace_back(k, loc);
  }
  return out;
}

base::Result<NamespaceScanPage> AppendLogEngine::page_from_candidates(LocatorPairs candidates,
                                                                      const NamespaceScanOptions& options,
                                                                      ScanSource source) {
  std::uint64_t page_size = options.limit == 0 ? 1000 : options.limit;
  std::uint64_t now = platform::wall_clock_ms();
  NamespaceScanPage page;
  page.source = source;
  LocatorPairs kept;
  for (auto& c : candidates) {
    if (storage_is_expired(c.second.expires_at_ms, now)) continue;
    if (options.after && c.first <= *options.after) continue;
    if (kept.size() == page_size) {
      page.next_after = kept.back().first;
      break;
    }
    kept.push_back(std::move(c));
  }
  for (const auto& [encoded, loc] : kept) {
    auto value = read_locator(encoded, loc);
    if (!value) return base::fail(value.error());
    if (!*value) continue;
    auto key = storage_decode_key(encoded);
    if (!key) return base::fail(key.error());
    page.items.emplace_back(std::move(*key), std::move(**value));
  }
  return page;
}

base::Result<IndexManifest> AppendLogEngine::build_partition_index_locked() {
  return storage_partition_index_build(dir_, manifest_.segments, partition_count_, active_len_);
}

base::Result<IndexManifest> AppendLogEngine::rebuild_paged_index() {
  std::unique_lock rebuild(rebuild_mu_);
  std::vector<std::uint64_t> segments;
  std::uint64_t active_len = 0;
  {
    std::shared_lock lock(mu_);
    segments = manifest_.segments;
    active_len = active_len_;
  }
  storage_partition_index_remove(dir_);
  auto built = storage_partition_index_build(dir_, segments, partition_count_, active_len);
  if (!built) return base::fail(built.error());
  std::lock_guard lock(locator_cache_mu_);
  locator_cache_->clear();
  ++locator_epoch_;
  return built;
}

PartitionIndexStats AppendLogEngine::paged_index_stats() const {
  std::shared_lock lock(mu_);
  return storage_partition_index_check(dir_, manifest_.segments, active_len_);
}

}  // namespace quorvyn::storage
