#include "sql/types/temporal.h"

#include <fmt/format.h>

#include <charconv>
#include <limits>
#include <vector>

#include "sql/types/decimal.h"
#include "sql/types/sql_value.h"
#include "sql/types/text_util.h"

namespace quorvyn::sql {
namespace temporal_detail {

std::vector<std::string_view> split_all(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t p = s.find(sep, start);
    if (p == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, p - start));
    start = p + 1;
  }
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Signed 64-bit decimal: optional sign, one or more digits.
bool parse_i64(std::string_view s, std::int64_t* out) {
  bool plus = false;
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
    plus = true;
  }
  if (s.empty()) return false;
  std::string_view digits = (!plus && s[0] == '-') ? s.substr(1) : s;
  if (!all_digits(digits)) return false;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), *out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

// Unsigned decimal within max: optional "+", one or more digits.
bool parse_unsigned(std::string_view s, std::uint64_t max, std::uint64_t* out) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (!all_digits(s)) return false;
  std::uint64_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || ptr != s.data() + s.size() || v > max) return false;
  *out = v;
  return true;
}

Int128 floor_div(Int128 a, Int128 b) {
  Int128 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

std::uint32_t days_in_month(std::int64_t year, std::uint32_t month) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2: {
      bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
      return leap ? 29 : 28;
    }
    default:
      return 31;
  }
}

Int128 days_from_civil_wide(const SqlCivilDate& d) {
  Int128 y = static_cast<Int128>(d.year) - (d.month <= 2 ? 1 : 0);
  Int128 era = floor_div(y, 400);
  Int128 yoe = y - era * 400;
  Int128 doy = (153 * ((d.month + 9) % 12) + 2) / 5 + d.day - 1;
  Int128 doe = 365 * yoe + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

base::EngineError bad(std::string msg) { return base::EngineError::invalid_request(std::move(msg)); }

}  // namespace temporal_detail

SqlCivilDate sql_date_from_days(std::int64_t days) {
  using temporal_detail::floor_div;
  Int128 z = static_cast<Int128>(days) + 719468;
  Int128 era = floor_div(z, 146097);
  Int128 doe = z - era * 146097;
  Int128 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  Int128 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  Int128 mp = (5 * doy + 2) / 153;
  Int128 day = doy - (153 * mp + 2) / 5 + 1;
  Int128 month = doy <= 305 ? mp + 3 : mp - 9;
  Int128 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return SqlCivilDate{static_cast<std::int64_t>(year), static_cast<std::uint32_t>(month),
                      static_cast<std::uint32_t>(day)};
}

bool sql_days_from_civil(const SqlCivilDate& date, std::int64_t* days) {
  Int128 d = temporal_detail::days_from_civil_wide(date);
  if (d < std::numeric_limits<std::int64_t>::min() || d > std::numeric_limits<std::int64_t>::max()) return false;
  *days = static_cast<std::int64_t>(d);
  return true;
}

base::Result<SqlCivilDate> sql_date_parse_ymd(std::string_view text) {
  using namespace temporal_detail;
  auto expected = [&] { return base::fail(bad(fmt::format("invalid DATE `{}`: expected YYYY-MM-DD", text))); };
  std::string_view rest = text;
  bool negative = false;
  if (!rest.empty() && rest[0] == '-') {
    negative = true;
    rest.remove_prefix(1);
  }
  auto parts = split_all(rest, '-');
  if (parts.size() != 3 || parts[0].size() < 4 || parts[1].size() != 2 || parts[2].size() != 2) return expected();
  std::int64_t year = 0;
  std::uint64_t month = 0, day = 0;
  if (!parse_i64(parts[0], &year) || !parse_unsigned(parts[1], 255, &month) ||
      !parse_unsigned(parts[2], 0xFFFF'FFFFull, &day)) {
    return expected();
  }
  if (negative) year = -year;
  if (month < 1 || month > 12)
    return base::fail(bad(fmt::format("invalid DATE `{}`: month {} is not 1-12", text, month)));
  const std::uint32_t count = days_in_month(year, static_cast<std::uint32_t>(month));
  if (day == 0 || day > count) {
    return base::fail(
        bad(fmt::format("invalid DATE `{}`: {:04}-{:02} has {} days, got day {}", text, year, month, count, day)));
  }
  return SqlCivilDate{year, static_cast<std::uint32_t>(month), static_cast<std::uint32_t>(day)};
}

base::Result<std::int32_t> sql_date_parse(std::string_view input) {
  const std::string_view t = sql_trim_unicode(input);
  auto ymd = sql_date_parse_ymd(t);
  if (!ymd) return base::fail(ymd.error());
  Int128 days = temporal_detail::days_from_civil_wide(*ymd);
  if (days < std::numeric_limits<std::int32_t>::min() || days > std::numeric_limits<std::int32_t>::max()) {
    return base::fail(temporal_detail::bad(fmt::format("date `{}` is outside the representable range", t)));
  }
  return static_cast<std::int32_t>(days);
}

base::Result<std::int64_t> sql_time_of_day_parse(std::string_view text) {
  using namespace temporal_detail;
  std::string_view clock = text;
  std::string_view fraction;
  bool has_point = false;
  if (std::size_t p = text.find('.'); p != std::string_view::npos) {
    clock = text.substr(0, p);
    fraction = text.substr(p + 1);
    has_point = true;
  }
  auto expected = [&] { return base::fail(bad(fmt::format("invalid TIME `{}`: expected HH:MM[:SS[.ffffff]]", text))); };
  auto parts = split_all(clock, ':');
  if (parts.size() != 2 && parts.size() != 3) return expected();
  std::int64_t comp[3] = {0, 0, 0};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!parse_i64(parts[i], &comp[i])) return expected();
  }
  if (comp[0] < 0 || comp[0] > 23 || comp[1] < 0 || comp[1] > 59 || comp[2] < 0 || comp[2] > 59) {
    return base::fail(bad(fmt::format("invalid TIME `{}`: hour 0-23, minute 0-59, second 0-59", text)));
  }
  std::int64_t micros = 0;
  if (has_point) {
    if (fraction.empty() || fraction.size() > 6 || !all_digits(fraction)) {
      return base::fail(
          bad(fmt::format("invalid TIME `{}`: the fraction must be 1-6 digits (microsecond resolution)", text)));
    }
    for (std::size_t i = 0; i < 6; ++i) micros = micros * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  }
  return ((comp[0] * 60 + comp[1]) * 60 + comp[2]) * 1'000'000 + micros;
}

base::Result<std::int64_t> sql_time_parse(std::string_view text) {
  return sql_time_of_day_parse(sql_trim_unicode(text));
}

base::Result<std::int64_t> sql_timestamp_parse(std::string_view input, bool with_zone) {
  using namespace temporal_detail;
  const std::string_view t = sql_trim_unicode(input);
  std::string_view remaining = t;
  std::int64_t offset_micros = 0;
  if (!t.empty() && (t.back() == 'Z' || t.back() == 'z')) {
    if (!with_zone) {
      return base::fail(bad(fmt::format(
          "`{}` carries a UTC designator, but this column is TIMESTAMP (no time zone). Use TIMESTAMPTZ to store an "
          "instant",
          t)));
    }
    remaining = t.substr(0, t.size() - 1);
  } else if (std::size_t sep = t.find_first_of(" Tt"); sep != std::string_view::npos) {
    std::size_t sign = std::string_view::npos;
    for (std::size_t i = t.size(); i > sep + 1; --i) {
      if (t[i - 1] == '+' || t[i - 1] == '-') {
        sign = i - 1;
        break;
      }
    }
    if (sign != std::string_view::npos) {
      if (!with_zone) {
        return base::fail(bad(fmt::format(
            "`{}` carries a UTC offset, but this column is TIMESTAMP (no time zone). Use TIMESTAMPTZ to store an "
            "instant",
            t)));
      }
      const std::string_view offset_text = t.substr(sign);
      const std::string_view body = offset_text.substr(1);
      std::string_view hh, mm;
      if (std::size_t colon = body.find(':'); colon != std::string_view::npos) {
        hh = body.substr(0, colon);
        mm = body.substr(colon + 1);
      } else if (body.size() == 4) {
        hh = body.substr(0, 2);
        mm = body.substr(2);
      } else {
        return base::fail(bad(fmt::format("invalid UTC offset `{}`: expected ±HH:MM", offset_text)));
      }
      std::int64_t h = 0, m = 0;
      if (!parse_i64(hh, &h) || !parse_i64(mm, &m) || h < 0 || m < 0 || h > 23 || m > 59) {
        return base::fail(bad(fmt::format("invalid UTC offset `{}`", offset_text)));
      }
      offset_micros = (h * 60 + m) * 60'000'000;
      if (offset_text[0] == '-') offset_micros = -offset_micros;
      remaining = t.substr(0, sign);
    }
  }
  std::string_view date_part = remaining;
  std::string_view time_part;
  if (std::size_t s = remaining.find_first_of("T "); s != std::string_view::npos) {
    date_part = remaining.substr(0, s);
    time_part = sql_trim_unicode(remaining.substr(s + 1));
  }
  date_part = sql_trim_unicode(date_part);
  auto ymd = sql_date_parse_ymd(date_part);
  if (!ymd) return base::fail(ymd.error());
  std::int64_t time_of_day = 0;
  if (!time_part.empty()) {
    auto tod = sql_time_of_day_parse(time_part);
    if (!tod) return base::fail(tod.error());
    time_of_day = *tod;
  }
  Int128 days = days_from_civil_wide(*ymd);
  Int128 result = days * kSqlMicrosPerDay + time_of_day - offset_micros;
  if (days < std::numeric_limits<std::int64_t>::min() || days > std::numeric_limits<std::int64_t>::max() ||
      result < std::numeric_limits<std::int64_t>::min() || result > std::numeric_limits<std::int64_t>::max()) {
    return base::fail(bad(fmt::format("timestamp `{}` is outside the representable range", t)));
  }
  return static_cast<std::int64_t>(result);
}

std::string sql_date_to_string(std::int32_t days) {
  SqlCivilDate d = sql_date_from_days(days);
  if (d.year >= 0) return fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day);
  return fmt::format("-{:04}-{:02}-{:02}", -d.year, d.month, d.day);
}

std::string sql_time_to_string(std::int64_t micros) {
  Int128 secs = temporal_detail::floor_div(micros, 1'000'000);
  auto frac = static_cast<std::int64_t>(static_cast<Int128>(micros) - secs * 1'000'000);
  auto s = static_cast<std::int64_t>(secs);
  std::string out = fmt::format("{:02}:{:02}:{:02}", s / 3600, (s / 60) % 60, s % 60);
  if (frac != 0) out += fmt::format(".{:06}", frac);
  return out;
}

std::string sql_timestamp_to_string(std::int64_t micros, bool with_zone) {
  Int128 days = temporal_detail::floor_div(micros, kSqlMicrosPerDay);
  auto rest = static_cast<std::int64_t>(static_cast<Int128>(micros) - days * kSqlMicrosPerDay);
  SqlCivilDate d = sql_date_from_days(static_cast<std::int64_t>(days));
  std::string date = d.year >= 0 ? fmt::format("{:04}-{:02}-{:02}", d.year, d.month, d.day)
                                 : fmt::format("-{:04}-{:02}-{:02}", -d.year, d.month, d.day);
  std::string out = date + "T" + sql_time_to_string(rest);
  if (with_zone) out += "Z";
  return out;
}

}  // namespace quorvyn::sql
