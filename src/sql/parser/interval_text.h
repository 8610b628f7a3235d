// Interval texts such as '1 hour 30 minutes': reading them into months, days
// and microseconds, and writing that triple back in its canonical words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvyn::sql {

struct SqlInterval {
  std::int64_t months = 0;
  std::int64_t days = 0;
  std::int64_t micros = 0;
  bool operator==(const SqlInterval&) const = default;
};

// A non-empty list of "<amount> <unit>" pairs; none for anything else or on overflow.
std::optional<SqlInterval> sql_interval_parse(std::string_view text);
// Years, months, days, hours, minutes, seconds, microseconds; "0 seconds" for zero.
std::string sql_interval_format(const SqlInterval& iv);

// Splits at runs of Unicode white space.
std::vector<std::string> sql_split_white_space(std::string_view text);

}  // namespace quorvyn::sql
