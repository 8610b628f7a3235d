#include "core/query_cache/query_cache_store.h"

#include <limits>

#include "base/json/json_text.h"

namespace quorvyn::core {

namespace query_cache_store_detail {

constexpr std::string_view kDependencyNames[] = {"SqlTable", "SqlAnyTable", "DocumentCollection", "Graph", "Literal"};

bool has_name(CacheDependency::Kind k) {
  return k == CacheDependency::Kind::SqlTable || k == CacheDependency::Kind::DocumentCollection ||
         k == CacheDependency::Kind::Graph;
}

base::Result<CacheDependency> dependency_from_value(const nlohmann::json& v) {
  const auto bad = [] {
    return base::fail(base::EngineError::serde("a cache dependency is neither a variant name nor a one-key object"));
  };
  std::string name;
  const nlohmann::json* payload = nullptr;
  if (v.is_string()) {
    name = v.get<std::string>();
  } else if (v.is_object() && v.size() == 1) {
    name = v.begin().key();
    payload = &v.begin().value();
  } else {
    return bad();
  }
  for (std::size_t i = 0; i < std::size(kDependencyNames); ++i) {
    if (kDependencyNames[i] != name) continue;
    const auto kind = static_cast<CacheDependency::Kind>(i);
    if (has_name(kind) != (payload != nullptr && payload->is_string())) return bad();
    return CacheDependency{kind, payload != nullptr ? payload->get<std::string>() : std::string()};
  }
  return bad();
}

}  // namespace query_cache_store_detail

void cache_dependencies_write_json(const std::vector<CacheDependency>& deps, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < deps.size(); ++i) {
    if (i) out += ',';
    const auto name = query_cache_store_detail::kDependencyNames[static_cast<std::size_t>(deps[i].kind)];
    if (query_cache_store_detail::has_name(deps[i].kind)) {
      out += '{';
      protocol::json_append_string(out, name);
      out += ':';
      protocol::json_append_string(out, deps[i].name);
      out += '}';
    } else {
      protocol::json_append_string(out, name);
    }
  }
  out += ']';
}

std::string cached_query_result_write_json(const CachedQueryResult& entry) {
  std::string out = "{\"response\":";
  out += protocol::response_write_json(entry.response);
  out += ",\"dependencies\":";
  cache_dependencies_write_json(entry.dependencies, out);
  out += ",\"created_at_ms\":" + std::to_string(entry.created_at_ms);
  out += ",\"expires_at_ms\":" + std::to_string(entry.expires_at_ms);
  out += ",\"cache_key\":";
  protocol::json_append_string(out, entry.cache_key);
  out += '}';
  return out;
}

base::Result<CachedQueryResult> cached_query_result_read_json(std::string_view text) {
  auto value = base::parse_json_strict(text);
  if (!value) return base::fail(value.error());
  const auto& v = *value;
  const auto bad = [](std::string_view what) {
    return base::fail(base::EngineError::serde(std::string("cached query result: ") + std::string(what)));
  };
  if (!v.is_object()) return bad("not an object");
  auto response = v.find("response");
  auto deps = v.find("dependencies");
  auto created = v.find("created_at_ms");
  auto expires = v.find("expires_at_ms");
  auto key = v.find("cache_key");
  if (response == v.end() || deps == v.end() || !deps->is_array() || created == v.end() ||
      !created->is_number_unsigned() || expires == v.end() || !expires->is_number_integer() || key == v.end() ||
      !key->is_string()) {
    return bad("a member is missing or has the wrong type");
  }
  CachedQueryResult out;
  auto r = protocol::response_read_json(base::json_dump(*response));
  if (!r) return base::fail(r.error());
  out.response = std::move(*r);
  for (const auto& d : *deps) {
    auto dep = query_cache_store_detail::dependency_from_value(d);
    if (!dep) return base::fail(dep.error());
    out.dependencies.push_back(std::move(*dep));
  }
  out.created_at_ms = created->get<std::uint64_t>();
  out.expires_at_ms = expires->get<std::int64_t>();
  out.cache_key = key->get<std::string>();
  return out;
}

void QueryCacheStore::cache_write_begin() {
  std::lock_guard lock(mu_);
  ++generation_;
  ++writes_in_flight_;
}

void QueryCacheStore::cache_write_end() {
  std::lock_guard lock(mu_);
  ++generation_;
  if (writes_in_flight_ > 0) --writes_in_flight_;
}

QueryCacheSnapshot QueryCacheStore::cache_snapshot() const {
  std::lock_guard lock(mu_);
  return {generation_, writes_in_flight_};
}

bool QueryCacheStore::may_store_locked(QueryCacheSnapshot snapshot) const noexcept {
  return generation_ == snapshot.generation && snapshot.writes_in_flight == 0 && writes_in_flight_ == 0;
}

std::optional<protocol::QuorvynResponse> MemoryQueryCacheStore::cache_lookup(std::string_view database,
                                                                             std::string_view key,
                                                                             std::uint64_t now_ms) {
  std::string text;
  {
    std::lock_guard guard(lock());
    auto it = entries_.find(std::make_pair(std::string(database), std::string(key)));
    if (it == entries_.end()) return std::nullopt;
    text = it->second;
  }
  auto entry = cached_query_result_read_json(text);
  if (!entry) return std::nullopt;
  if (now_ms > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
  if (static_cast<std::int64_t>(now_ms) >= entry->expires_at_ms) return std::nullopt;
  return std::move(entry->response);
}

void MemoryQueryCacheStore::cache_store(std::string_view database, const CachedQueryResult& entry,
                                        QueryCacheSnapshot snapshot) {
  std::string text = cached_query_result_write_json(entry);
  std::lock_guard guard(lock());
  if (!may_store_locked(snapshot)) return;
  entries_[std::make_pair(std::string(database), entry.cache_key)] = std::move(text);
}

void MemoryQueryCacheStore::cache_invalidate(std::string_view database, const std::vector<CacheDependency>& write) {
  std::lock_guard guard(lock());
  auto it = entries_.lower_bound(std::make_pair(std::string(database), std::string()));
  while (it != entries_.end() && it->first.first == database) {
    bool drop = write.empty();
    if (!drop) {
      // Entries that do not decode are kept, as nothing says what they depend on.
      auto entry = cached_query_result_read_json(it->second);
      drop = entry && query_cache_dependencies_overlap(entry->dependencies, write);
    }
    it = drop ? entries_.erase(it) : std::next(it);
  }
}

std::size_t MemoryQueryCacheStore::entry_count() const {
  std::lock_guard guard(lock());
  return entries_.size();
}

}  // namespace quorvyn::core
