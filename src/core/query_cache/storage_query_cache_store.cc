#include "core/query_cache/storage_query_cache_store.h"

#include <limits>

#include "storage/key.h"

namespace quorvyn::core {

base::Result<storage::StorageKey> runtime_query_cache_key(std::string_view database, std::string_view cache_key) {
  return storage::StorageKey::make(std::string(database), storage::DataModel::QueryCacheResult,
                                   std::string(kQueryCacheNamespace), std::string(cache_key));
}

std::optional<protocol::QuorvynResponse> StorageQueryCacheStore::cache_lookup(std::string_view database,
                                                                              std::string_view key,
                                                                              std::uint64_t now_ms) {
  auto at = runtime_query_cache_key(database, key);
  if (!at) return std::nullopt;
  auto value = storage_->get(*at);
  if (!value || !value->has_value()) return std::nullopt;
  auto entry = cached_query_result_read_json((*value)->payload);
  if (!entry) return std::nullopt;
  if (now_ms > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  if (static_cast<std::int64_t>(now_ms) >= entry->expires_at_ms) return std::nullopt;
  return std::move(entry->response);
}

void StorageQueryCacheStore::cache_store(std::string_view database, const CachedQueryResult& entry,
                                         QueryCacheSnapshot snapshot) {
  auto at = runtime_query_cache_key(database, entry.cache_key);
  if (!at) return;
  storage::StorageValue value;
  value.payload = cached_query_result_write_json(entry);
  value.version = 1;
  if (entry.expires_at_ms != std::numeric_limits<std::int64_t>::max()) {
    value.expires_at_ms = entry.expires_at_ms < 0 ? 0 : static_cast<std::uint64_t>(entry.expires_at_ms);
  }
  std::lock_guard guard(lock());
  if (!may_store_locked(snapshot)) return;
  (void)storage_->put(std::move(*at), std::move(value));
}

void StorageQueryCacheStore::cache_invalidate(std::string_view database, const std::vector<CacheDependency>& write) {
  const auto prefix =
      storage::storage_encode_namespace_prefix(storage::DataModel::QueryCacheResult, database, kQueryCacheNamespace);
  std::lock_guard guard(lock());
  auto entries = storage_->scan_prefix(prefix);
  if (!entries) return;
  for (const auto& [key, value] : *entries) {
    bool drop = write.empty();
    if (!drop) {
      // An entry that does not decode is kept: nothing says what it depends on.
      auto entry = cached_query_result_read_json(value.payload);
      drop = entry && query_cache_dependencies_overlap(entry->dependencies, write);
    }
    if (drop) (void)storage_->delete_key(key);
  }
}

}  // namespace quorvyn::core
