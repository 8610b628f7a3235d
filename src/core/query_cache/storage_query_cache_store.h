// Query-cache entries kept in a Storage, so they outlive the process: each
// entry is the JSON text of its CachedQueryResult at {database,
// QueryCacheResult, "query_cache", cache key}. The storage value carries the
// entry's expiry too, so the engine can drop entries nobody reads again.
// Storage failures never reach the request: a failed read is a miss, a failed
// write or scan is skipped.
#pragma once

#include <memory>

#include "core/query_cache/query_cache_store.h"
#include "storage/storage.h"

namespace quorvyn::core {

inline constexpr std::string_view kQueryCacheNamespace = "query_cache";

class StorageQueryCacheStore final : public QueryCacheStore {
 public:
  explicit StorageQueryCacheStore(std::shared_ptr<storage::Storage> storage) : storage_(std::move(storage)) {}

  std::optional<protocol::QuorvynResponse> cache_lookup(std::string_view database, std::string_view key,
                                                        std::uint64_t now_ms) override;
  void cache_store(std::string_view database, const CachedQueryResult& entry, QueryCacheSnapshot snapshot) override;
  void cache_invalidate(std::string_view database, const std::vector<CacheDependency>& write) override;

 private:
  std::shared_ptr<storage::Storage> storage_;
};

// Where the entry with `cache_key` of `database` lives; fails for a database
// name the storage cannot hold.
base::Result<storage::StorageKey> runtime_query_cache_key(std::string_view database, std::string_view cache_key);

}  // namespace quorvyn::core
