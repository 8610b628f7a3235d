#include "core/query_cache/query_cache_stage.h"

#include "core/query_cache/sql_session_flag.h"
#include "protocol/op_facts.h"

namespace quorvyn::core {

void query_cache_apply_default_policy(model::RequestOptions& options, const model::RequestOp& op,
                                      const QueryCacheSettings& settings, bool has_store) {
  if (!settings.sql_auto || !has_store || options.cache.mode != model::CachePolicy::Mode::Disabled) return;
  if (query_cache_sql_session_flag()) return;
  const auto* sql = std::get_if<model::SqlOp>(&op);
  if (sql == nullptr || !std::holds_alternative<model::SqlQuery>(*sql)) return;
  if (!query_cache_is_cacheable(op)) return;
  options.cache.mode = model::CachePolicy::Mode::ReadThrough;
  options.cache.scope = model::CacheScope::Database;
  options.cache.ttl_ms = settings.sql_ttl_ms;
}

base::Result<QueryCachePlan> query_cache_plan(const QueryCacheKeyInput& input, const model::RequestOp& op,
                                              const QueryCacheSettings& settings) {
  QueryCachePlan plan;
  plan.policy = input.policy;
  plan.is_write = protocol::proto_op_is_write(op);
  auto status = query_cache_status(plan.is_write, input.policy);
  if (!status) return base::fail(status.error());
  plan.status = *status;
  plan.cacheable = query_cache_is_cacheable(op);
  if (plan.cacheable && !query_cache_sql_session_flag()) {
    plan.key = query_cache_key(input, op, settings.redact_sensitive_by_default);
  }
  plan.read_dependencies = query_cache_read_dependencies(op);
  if (plan.is_write) {
    plan.write_dependencies = query_cache_write_dependencies(op, input.database, settings.sql_reach.get());
  }
  return plan;
}

QueryCacheRun::QueryCacheRun(std::shared_ptr<QueryCacheStore> store, QueryCachePlan plan, std::string database)
    : store_(std::move(store)), plan_(std::move(plan)), database_(std::move(database)) {}

QueryCacheRun::~QueryCacheRun() { end_write(); }

std::optional<protocol::QuorvynResponse> QueryCacheRun::lookup(std::string_view request_id, std::uint64_t now_ms,
                                                               std::uint64_t elapsed_ms) {
  if (!store_ || !plan_.key || plan_.status != CacheStatus::Miss) return std::nullopt;
  auto hit = store_->cache_lookup(database_, *plan_.key, now_ms);
  if (!hit) return std::nullopt;
  // The answer belongs to this request, whoever filled the entry.
  hit->request_id = std::string(request_id);
  hit->diagnostics.cache = std::string(kCacheHitLabel);
  hit->diagnostics.elapsed_ms = elapsed_ms;
  return hit;
}

void QueryCacheRun::begin() {
  if (!store_) return;
  if (plan_.is_write && !write_marked_) {
    store_->cache_write_begin();
    write_marked_ = true;
  }
  snapshot_ = store_->cache_snapshot();
}

void QueryCacheRun::finish(const protocol::QuorvynResponse& rendered, std::uint64_t now_ms) {
  if (!store_ || rendered.status != protocol::ResponseStatus::Ok) return;
  using Mode = model::CachePolicy::Mode;
  const bool stores_mode = plan_.policy.mode == Mode::ReadThrough || plan_.policy.mode == Mode::Refresh;
  if ((plan_.status == CacheStatus::Miss || plan_.status == CacheStatus::Refresh) && plan_.key && stores_mode &&
      plan_.cacheable && snapshot_) {
    CachedQueryResult entry{rendered, plan_.read_dependencies, now_ms,
                            query_cache_expiry_ms(now_ms, plan_.policy.ttl_ms), *plan_.key};
    store_->cache_store(database_, entry, *snapshot_);
  }
  // Invalidation runs while the write still counts as in flight.
  if (plan_.write_dependencies) store_->cache_invalidate(database_, *plan_.write_dependencies);
}

void QueryCacheRun::end_write() {
  if (write_marked_ && store_) store_->cache_write_end();
  write_marked_ = false;
}

}  // namespace quorvyn::core
