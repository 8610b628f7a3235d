// The policy side of the query-result cache: which operations may be answered
// from a stored response, which tables, collections and graphs a read depends
// on and a write touches, the cache key, the per-request status and the
// overlap test between an entry's dependencies and a write's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "model/cache_policy.h"
#include "model/output_format.h"
#include "model/principal.h"
#include "model/request_op.h"

namespace quorvyn::core {

enum class CacheStatus : std::uint8_t { Disabled, Miss, Refresh, Bypass };

// "disabled", "miss", "refresh", "bypass"; a request answered from the cache
// is labelled "hit" instead.
std::string_view cache_status_label(CacheStatus s) noexcept;
inline constexpr std::string_view kCacheHitLabel = "hit";

struct CacheDependency {
  enum class Kind : std::uint8_t { SqlTable, SqlAnyTable, DocumentCollection, Graph, Literal };
  Kind kind = Kind::Literal;
  std::string name;  // SqlTable (lower-cased), DocumentCollection and Graph only

  static CacheDependency sql_table(std::string n) { return {Kind::SqlTable, std::move(n)}; }
  static CacheDependency sql_any_table() { return {Kind::SqlAnyTable, {}}; }
  static CacheDependency document_collection(std::string n) { return {Kind::DocumentCollection, std::move(n)}; }
  static CacheDependency graph(std::string n) { return {Kind::Graph, std::move(n)}; }
  static CacheDependency literal() { return {Kind::Literal, {}}; }

  bool operator==(const CacheDependency&) const = default;
};

// Whether the SQL layer says a write to `table` of `database` can change what
// reads of other names see: the name is a view, a view reads the table, or
// the table has triggers or foreign-key actions. Without an answer every named
// SQL write drops the database's SQL entries, since nothing rules those out.
struct SqlWriteReach {
  virtual ~SqlWriteReach() = default;
  virtual bool reaches_other_tables(std::string_view database, std::string_view table) const = 0;
};

// Whether the op may be answered from and stored in the cache.
bool query_cache_is_cacheable(const model::RequestOp& op);

// Calls whose answer changes between runs (clock, random, sequences, the
// session user, user-defined functions): such a query is never cached.
bool query_cache_sql_is_volatile(std::string_view sql);
// Locking reads (FOR UPDATE, FOR SHARE, ...) take row locks and are never cached.
bool query_cache_sql_is_locking_read(std::string_view sql);

std::vector<CacheDependency> query_cache_read_dependencies(const model::RequestOp& op);
// Asked only for writes: none for writes that invalidate nothing, an empty list
// for writes that drop every entry of the database.
std::optional<std::vector<CacheDependency>> query_cache_write_dependencies(const model::RequestOp& op,
                                                                           std::string_view database = {},
                                                                           const SqlWriteReach* reach = nullptr);

// What the key is built from.
struct QueryCacheKeyInput {
  std::string_view database;
  const model::Principal* principal = nullptr;
  model::OutputFormat format = model::OutputFormat::Native;
  model::CachePolicy policy;
  std::string_view region_id;
  // The session the request came on; needed for scope session.
  std::optional<std::string_view> session_key;
};

// The key text, or none when the request cannot get a key of its own: scope
// session without a session, or an op without a JSON form.
std::optional<std::string> query_cache_key(const QueryCacheKeyInput& input, const model::RequestOp& op, bool redacted);

base::Result<CacheStatus> query_cache_status(bool is_write, const model::CachePolicy& policy);

bool query_cache_dependencies_overlap(const std::vector<CacheDependency>& entry,
                                      const std::vector<CacheDependency>& write);

// expires_at_ms of an entry stored at `now_ms` with `ttl_ms`, saturating at the
// largest signed 64-bit value.
std::int64_t query_cache_expiry_ms(std::uint64_t now_ms, std::uint64_t ttl_ms);

}  // namespace quorvyn::core
