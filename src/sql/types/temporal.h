// DATE, TIME, TIMESTAMP and TIMESTAMPTZ text: readers into plain counts (days
// since 1970-01-01, microseconds since midnight, microseconds since the epoch)
// and writers back to ISO-like text. Proleptic Gregorian calendar with
// astronomical year numbering (year 0 exists).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace quorvyn::sql {

struct SqlCivilDate {
  std::int64_t year = 1970;
  std::uint32_t month = 1;
  std::uint32_t day = 1;
  bool operator==(const SqlCivilDate&) const = default;
};

base::Result<std::int32_t> sql_date_parse(std::string_view text);
base::Result<std::int64_t> sql_time_parse(std::string_view text);
// with_zone: false for TIMESTAMP (offsets refused), true for TIMESTAMPTZ (stored in UTC).
base::Result<std::int64_t> sql_timestamp_parse(std::string_view text, bool with_zone);

// Inner steps shared by the readers; they do not trim.
base::Result<SqlCivilDate> sql_date_parse_ymd(std::string_view text);
base::Result<std::int64_t> sql_time_of_day_parse(std::string_view text);

SqlCivilDate sql_date_from_days(std::int64_t days);
// Day count of a civil date; none when it does not fit 64 bits.
bool sql_days_from_civil(const SqlCivilDate& date, std::int64_t* days);

std::string sql_date_to_string(std::int32_t days);
std::string sql_time_to_string(std::int64_t micros);
std::string sql_timestamp_to_string(std::int64_t micros, bool with_zone);

}  // namespace quorvyn::sql
