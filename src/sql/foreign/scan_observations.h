// Evidence for the index advisor: per database, table and column, how many
// filtered full scans the planner settled on. Process-wide, in memory only,
// guarded by one mutex; names compare byte for byte. Internal tables ("__")
// and foreign-model tables are never recorded.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvyn::sql {

struct ScanObservation {
  std::string table;
  std::string column;
  std::uint64_t scans = 0;
  bool operator==(const ScanObservation&) const = default;
};

// Adds one per listed column (a column listed twice adds two).
void sql_advisor_record_scan(std::string_view database, std::string_view table,
                             const std::vector<std::string>& columns);
// The database's counts: most scans first, then table and column in byte order.
std::vector<ScanObservation> sql_advisor_scan_snapshot(std::string_view database);
// Forgets every column of one table of one database.
void sql_advisor_forget_table(std::string_view database, std::string_view table);

}  // namespace quorvyn::sql
