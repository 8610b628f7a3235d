// The query cache's part of handling one request, in the order the dispatcher
// runs it: the default SQL policy (before validation), the plan (status, key,
// dependencies), the lookup, the write mark and snapshot before the module
// runs, and the store or invalidation after an ok answer. A QueryCacheRun ends
// its write mark when it goes away, on every path.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "core/query_cache/query_cache_policy.h"
#include "core/query_cache/query_cache_store.h"
#include "model/request_op.h"
#include "model/request_options.h"
#include "protocol/response.h"

namespace quorvyn::core {

struct QueryCacheSettings {
  bool sql_auto = false;                           // [cache] sql_auto
  std::uint64_t sql_ttl_ms = 5000;                 // [cache] sql_ttl_ms
  bool redact_sensitive_by_default = true;         // [llm]
  std::shared_ptr<const SqlWriteReach> sql_reach;  // optional
};

// Default SQL policy: with sql_auto on and a store held, a disabled policy on a
// plain (non-volatile, non-locking) SQL Query becomes read_through, scope
// database, ttl sql_ttl_ms, unless the thread's SQL-session flag is raised.
void query_cache_apply_default_policy(model::RequestOptions& options, const model::RequestOp& op,
                                      const QueryCacheSettings& settings, bool has_store);

struct QueryCachePlan {
  CacheStatus status = CacheStatus::Disabled;
  model::CachePolicy policy;
  bool is_write = false;
  bool cacheable = false;
  std::optional<std::string> key;
  std::vector<CacheDependency> read_dependencies;
  std::optional<std::vector<CacheDependency>> write_dependencies;
};

// Status (Validation WriteNotCacheable for a write under read_through or
// refresh), key and dependencies of one request.
base::Result<QueryCachePlan> query_cache_plan(const QueryCacheKeyInput& input, const model::RequestOp& op,
                                              const QueryCacheSettings& settings);

class QueryCacheRun {
 public:
  // `store` may be null: then nothing is looked up, stored or invalidated.
  QueryCacheRun(std::shared_ptr<QueryCacheStore> store, QueryCachePlan plan, std::string database);
  ~QueryCacheRun();
  QueryCacheRun(const QueryCacheRun&) = delete;
  QueryCacheRun& operator=(const QueryCacheRun&) = delete;

  const QueryCachePlan& plan() const noexcept { return plan_; }
  std::string_view label() const noexcept { return cache_status_label(plan_.status); }

  // For a Miss with a key: the stored answer, carrying this request's id,
  // cache "hit" and the given elapsed time. Nothing else should run then.
  std::optional<protocol::QuorvynResponse> lookup(std::string_view request_id, std::uint64_t now_ms,
                                                  std::uint64_t elapsed_ms);
  // Before the module runs: marks a write in flight, takes the snapshot.
  void begin();
  // After the answer is rendered: stores it or invalidates by the write's
  // dependencies, only when its status is ok.
  void finish(const protocol::QuorvynResponse& rendered, std::uint64_t now_ms);
  // Ends the write mark now (also done by the destructor).
  void end_write();

 private:
  std::shared_ptr<QueryCacheStore> store_;
  QueryCachePlan plan_;
  std::string database_;
  std::optional<QueryCacheSnapshot> snapshot_;
  bool write_marked_ = false;
};

}  // namespace quorvyn::core
