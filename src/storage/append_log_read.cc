// The read side: value reads through the value cache and per-segment
// descriptors, point reads, prefix scans, expired-key listing and namespace pages.
#include <cerrno>

#include "platform/clock.h"
#include "storage/append_log.h"
#include "storage/append_log_recovery.h"
#include "storage/segment.h"

namespace quorvyn::storage {

namespace {

bool read_has_prefix(std::string_view key, std::string_view prefix) { return key.substr(0, prefix.size()) == prefix; }

// A segment file that vanished between the index lookup and the read: a
// compaction replaced it, and the key must be looked up again.
bool read_segment_vanished(const core::EngineError& e) {
  return e.kind() == core::EngineError::Kind::Io && e.io_code() == std::errc::no_such_file_or_directory;
}

}  // namespace

core::Result<Bytes> AppendLogEngine::seal_payload(std::string_view payload) const {
  return storage_seal(*cipher_, payload);
}

core::Result<Bytes> AppendLogEngine::open_sealed(Bytes stored) const { return storage_open_sealed(*cipher_, stored); }

Result<std::shared_ptr<platform::File>> AppendLogEngine::segment_reader(std::uint64_t segment) {
  std::lock_guard lock(readers_mu_);
  if (auto it = readers_.find(segment); it != readers_.end()) return it->second;
  auto file = platform::File::open(storage_segment_path(dir_, segment), platform::File::Mode::ReadOnly);
  if (!file) return core::fail(file.error());
  auto shared = std::make_shared<platform::File>(std::move(*file));
  readers_.emplace(segment, shared);
  return shared;
}

void AppendLogEngine::drop_segment_readers(const std::vector<std::uint64_t>& segments) {
  std::lock_guard lock(readers_mu_);
  for (auto id : segments) readers_.erase(id);
}

Result<std::optional<StorageValue>> AppendLogEngine::read_locator(const Bytes& key, const Locator& loc) {
  if (storage_is_expired(loc.expires_at_ms, platform::wall_clock_ms())) return std::nullopt;
  {
    std::lock_guard lock(value_cache_mu_);
    if (CachedValue* hit = value_cache_->lookup(key); hit && hit->segment == loc.segment && hit->offset == loc.offset) {
      return StorageValue{hit->value, loc.version, loc.expires_at_ms};
    }
  }
  auto reader = segment_reader(loc.segment);
  if (!reader) return core::fail(reader.error());
  auto stored = append_log_read_stored_value(**reader, loc);
  if (!stored) return core::fail(stored.error());
  auto plain = encrypted() ? open_sealed(std::move(*stored)) : std::move(stored);
  if (!plain) return core::fail(plain.error());
  value_cache_put(key, *plain, loc.segment, loc.offset);
  return StorageValue{std::move(*plain), loc.version, loc.expires_at_ms};
}

Result<std::optional<StorageValue>> AppendLogEngine::get_by_encoded(const Bytes& encoded) {
  for (int attempt = 0;; ++attempt) {
    IndexEntry entry;
    {
      std::lock_guard lock(mu_);
      auto it = index_.find(encoded);
      if (it == index_.end()) return std::nullopt;
      entry = it->second;
    }
    auto value = read_locator(encoded, Locator::from(entry));
    if (value || attempt >= 3 || !read_segment_vanished(value.error())) return value;
  }
}

Result<std::optional<StorageValue>> AppendLogEngine::get(const StorageKey& key) {
  if (auto s = latch_check(); !s) return core::fail(s.error());
  if (auto s = storage_check_key_parts(key.database, key.ns); !s) return core::fail(s.error());
  return get_by_encoded(storage_encode_key(key));
}

Result<std::optional<StorageValue>> AppendLogEngine::get_entry(const StorageKey& key) {
  if (auto s = latch_check(); !s) return core::fail(s.error());
  if (auto s = storage_check_key_parts(key.database, key.ns); !s) return core::fail(s.error());
  // Without an on-disk partition index the resident index answers point reads.
  return get_by_encoded(storage_encode_key(key));
}

Result<KeyValueList> AppendLogEngine::resolve_pairs(std::vector<std::pair<Bytes, IndexEntry>> pairs) {
  KeyValueList out;
  out.reserve(pairs.size());
  for (auto& [encoded, entry] : pairs) {
    auto value = read_locator(encoded, Locator::from(entry));
    if (!value && read_segment_vanished(value.error())) value = get_by_encoded(encoded);
    if (!value) return core::fail(value.error());
    if (!*value) continue;
    auto key = storage_decode_key(encoded);
    if (!key) return core::fail(key.error());
    out.emplace_back(std::move(*key), std::move(**value));
  }
  return out;
}

Result<KeyValueList> AppendLogEngine::scan_prefix(std::string_view prefix) {
  if (auto s = latch_check(); !s) return core::fail(s.error());
  std::vector<std::pair<Bytes, IndexEntry>> pairs;
  {
    std::uint64_t now = platform::wall_clock_ms();
    std::lock_guard lock(mu_);
    for (auto it = index_.lower_bound(prefix); it != index_.end() && read_has_prefix(it->first, prefix); ++it) {
      if (storage_is_expired(it->second.expires_at_ms, now)) continue;
      pairs.emplace_back(it->first, it->second);
    }
  }
  return resolve_pairs(std::move(pairs));
}

std::optional<Result<ExpiredKeys>> AppendLogEngine::list_expired(std::string_view prefix,
                                                                 const std::optional<Bytes>& after,
                                                                 std::uint64_t limit) {
  if (auto s = latch_check(); !s) return Result<ExpiredKeys>(core::fail(s.error()));
  limit = std::max<std::uint64_t>(limit, 1);
  std::vector<Bytes> expired;
  std::optional<Bytes> cursor;
  {
    std::uint64_t now = platform::wall_clock_ms();
    std::lock_guard lock(mu_);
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
    if (!key) return Result<ExpiredKeys>(core::fail(key.error()));
    out.keys.push_back(std::move(*key));
  }
  return Result<ExpiredKeys>(std::move(out));
}

Result<NamespaceScanPage> AppendLogEngine::scan_namespace(DataModel model, std::string_view database,
                                                          std::string_view ns, const NamespaceScanOptions& options) {
  if (auto s = latch_check(); !s) return core::fail(s.error());
  if (auto s = storage_check_key_parts(database, ns); !s) return core::fail(s.error());
  Bytes prefix = storage_encode_namespace_prefix(model, database, ns) + options.prefix;
  std::uint64_t page_size = namespace_page_size(options);
  std::uint64_t now = platform::wall_clock_ms();
  NamespaceScanPage page;
  page.source = ScanSource::ResidentIndex;
  // The page, value reads included, is built under the storage lock: a page is
  // bounded and the locators cannot move under it.
  std::lock_guard lock(mu_);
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
    if (!value) return core::fail(value.error());
    if (!*value) continue;
    auto key = storage_decode_key(c->first);
    if (!key) return core::fail(key.error());
    page.items.emplace_back(std::move(*key), std::move(**value));
  }
  return page;
}

}  // namespace quorvyn::storage
