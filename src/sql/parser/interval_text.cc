#include "sql/parser/interval_text.h"

#include <charconv>

#include <fmt/format.h>

#include "base/ascii_text.h"
#include "sql/parser/parser.h"
#include "sql/parser/token.h"

namespace quorvyn::sql {
namespace interval_text_detail {

std::optional<std::int64_t> parse_amount(std::string_view s) {
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
    if (!s.empty() && s[0] == '-') return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  for (std::size_t i = (s[0] == '-') ? 1 : 0; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
  }
  if (s == "-") return std::nullopt;
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

bool add_scaled(std::int64_t& acc, std::int64_t amount, std::int64_t scale) {
  std::int64_t product = 0;
  if (__builtin_mul_overflow(amount, scale, &product)) return false;
  return !__builtin_add_overflow(acc, product, &acc);
}

}  // namespace interval_text_detail

std::vector<std::string> sql_split_white_space(std::string_view text) {
  std::vector<std::string> words;
  std::string current;
  for (char32_t c : sql_decode_utf8(text)) {
    if (sql_is_white_space(c)) {
      if (!current.empty()) words.push_back(std::move(current));
      current.clear();
    } else {
      sql_append_utf8(c, current);
    }
  }
  if (!current.empty()) words.push_back(std::move(current));
  return words;
}

std::optional<SqlInterval> sql_interval_parse(std::string_view text) {
  using interval_text_detail::add_scaled;
  const auto words = sql_split_white_space(text);
  if (words.empty() || words.size() % 2 != 0) return std::nullopt;
  SqlInterval iv;
  for (std::size_t i = 0; i < words.size(); i += 2) {
    auto amount = interval_text_detail::parse_amount(words[i]);
    if (!amount) return std::nullopt;
    std::string unit = base::ascii_lower(words[i + 1]);
    if (!unit.empty() && unit.back() == 's') unit.pop_back();
    bool ok = false;
    if (unit == "m" || unit == "millisecond") {
      ok = add_scaled(iv.micros, *amount, 1000);
    } else if (unit == "u" || unit == "microsecond") {
      ok = add_scaled(iv.micros, *amount, 1);
    } else if (unit == "sec" || unit == "second") {
      ok = add_scaled(iv.micros, *amount, 1'000'000);
    } else if (unit == "min" || unit == "minute") {
      ok = add_scaled(iv.micros, *amount, 60'000'000);
    } else if (unit == "hour") {
      ok = add_scaled(iv.micros, *amount, 3'600'000'000LL);
    } else if (unit == "day") {
      ok = add_scaled(iv.days, *amount, 1);
    } else if (unit == "week") {
      ok = add_scaled(iv.days, *amount, 7);
    } else if (unit == "mon" || unit == "month") {
      ok = add_scaled(iv.months, *amount, 1);
    } else if (unit == "quarter") {
      ok = add_scaled(iv.months, *amount, 3);
    } else if (unit == "year") {
      ok = add_scaled(iv.months, *amount, 12);
    }
    if (!ok) return std::nullopt;
  }
  return iv;
}

std::string sql_interval_format(const SqlInterval& iv) {
  const std::int64_t parts[] = {iv.months / 12,
                                iv.months % 12,
                                iv.days,
                                iv.micros / 3'600'000'000LL,
                                (iv.micros / 60'000'000) % 60,
                                (iv.micros / 1'000'000) % 60,
                                iv.micros % 1'000'000};
  static constexpr std::string_view kUnits[] = {"year", "month", "day", "hour", "minute", "second", "microsecond"};
  std::string out;
  for (int i = 0; i < 7; ++i) {
    if (parts[i] == 0) continue;
    if (!out.empty()) out += ' ';
    out += fmt::format("{} {}{}", parts[i], kUnits[i], (parts[i] == 1 || parts[i] == -1) ? "" : "s");
  }
  return out.empty() ? "0 seconds" : out;
}

}  // namespace quorvyn::sql
