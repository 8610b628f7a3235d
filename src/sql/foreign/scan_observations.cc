#include "sql/foreign/scan_observations.h"

#include <algorithm>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "sql/foreign/foreign_source.h"

namespace quorvyn::sql {
namespace scan_observations_detail {

struct Key {
  std::string database;
  std::string table;
  std::string column;
  bool operator==(const Key&) const = default;
};

struct KeyHash {
  std::size_t operator()(const Key& k) const noexcept {
    std::hash<std::string> h;
    return h(k.database) ^ (h(k.table) * 31) ^ (h(k.column) * 131);
  }
};

struct Registry {
  std::mutex mu;
  std::unordered_map<Key, std::uint64_t, KeyHash> counts;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace scan_observations_detail

void sql_advisor_record_scan(std::string_view database, std::string_view table,
                             const std::vector<std::string>& columns) {
  if (columns.empty() || table.starts_with("__") || sql_is_foreign_table_name(table)) return;
  auto& r = scan_observations_detail::registry();
  std::lock_guard guard(r.mu);
  for (const auto& c : columns) {
    ++r.counts[scan_observations_detail::Key{std::string(database), std::string(table), c}];
  }
}

std::vector<ScanObservation> sql_advisor_scan_snapshot(std::string_view database) {
  auto& r = scan_observations_detail::registry();
  std::vector<ScanObservation> out;
  std::lock_guard guard(r.mu);
  for (const auto& [k, n] : r.counts) {
    if (k.database == database) out.push_back(ScanObservation{k.table, k.column, n});
  }
  std::sort(out.begin(), out.end(), [](const ScanObservation& a, const ScanObservation& b) {
    return std::tie(b.scans, a.table, a.column) < std::tie(a.scans, b.table, b.column);
  });
  return out;
}

void sql_advisor_forget_table(std::string_view database, std::string_view table) {
  auto& r = scan_observations_detail::registry();
  std::lock_guard guard(r.mu);
  std::erase_if(r.counts,
                [&](const auto& entry) { return entry.first.database == database && entry.first.table == table; });
}

}  // namespace quorvyn::sql
