// Where query-cache entries live, and the generation counter that keeps a read
// which overlapped a write from storing a result that may already be stale.
// Every write moves the generation at its start and at its end; a store only
// happens when the generation is still the one the read saw and no write was
// in flight at either moment. Store failures never fail a request: a failed
// lookup is a miss, a failed store or invalidation is skipped.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "core/query_cache/query_cache_policy.h"
#include "protocol/response.h"

namespace quorvyn::core {

// One stored entry; its JSON text has the members in this order.
struct CachedQueryResult {
  protocol::QuorvynResponse response;
  std::vector<CacheDependency> dependencies;
  std::uint64_t created_at_ms = 0;
  std::int64_t expires_at_ms = 0;
  std::string cache_key;

  bool operator==(const CachedQueryResult&) const = default;
};

std::string cached_query_result_write_json(const CachedQueryResult& entry);
base::Result<CachedQueryResult> cached_query_result_read_json(std::string_view text);
// {"SqlTable":"users"}, "SqlAnyTable", ...
void cache_dependencies_write_json(const std::vector<CacheDependency>& deps, std::string& out);

struct QueryCacheSnapshot {
  std::uint64_t generation = 0;
  std::uint64_t writes_in_flight = 0;
};

class QueryCacheStore {
 public:
  virtual ~QueryCacheStore() = default;

  // The stored response when the entry reads back and now < expires_at_ms.
  virtual std::optional<protocol::QuorvynResponse> cache_lookup(std::string_view database, std::string_view key,
                                                                std::uint64_t now_ms) = 0;
  // Stores only when nothing wrote since (or during) the snapshot.
  virtual void cache_store(std::string_view database, const CachedQueryResult& entry, QueryCacheSnapshot snapshot) = 0;
  // Deletes the database's entries that overlap; an empty list deletes them all.
  virtual void cache_invalidate(std::string_view database, const std::vector<CacheDependency>& write) = 0;

  void cache_write_begin();
  void cache_write_end();
  QueryCacheSnapshot cache_snapshot() const;

 protected:
  // Whether a store taken at `snapshot` may write now; call under lock().
  bool may_store_locked(QueryCacheSnapshot snapshot) const noexcept;
  std::mutex& lock() const noexcept { return mu_; }

 private:
  mutable std::mutex mu_;
  std::uint64_t generation_ = 0;
  std::uint64_t writes_in_flight_ = 0;
};

// Entries kept in process memory as their JSON text, per database.
class MemoryQueryCacheStore final : public QueryCacheStore {
 public:
  std::optional<protocol::QuorvynResponse> cache_lookup(std::string_view database, std::string_view key,
                                                        std::uint64_t now_ms) override;
  void cache_store(std::string_view database, const CachedQueryResult& entry, QueryCacheSnapshot snapshot) override;
  void cache_invalidate(std::string_view database, const std::vector<CacheDependency>& write) override;

  std::size_t entry_count() const;

 private:
  std::map<std::pair<std::string, std::string>, std::string, std::less<>> entries_;
};

}  // namespace quorvyn::core
