#include "sql/types/double_text.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "sql/types/text_util.h"

namespace quorvyn::sql {
namespace double_text_detail {

bool ieq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Validates the decimal grammar; fills the decimal exponent of the first
// significant digit (used to tell overflow from underflow).
bool valid_number(std::string_view s, bool* has_nonzero, long long* lead_exp) {
  std::size_t i = 0, n = s.size();
  std::size_t digits = 0, points = 0;
  long long int_digits_before_first = 0;  // position bookkeeping
  long long first_pos = 0;                // exponent of first non-zero digit (without e-part)
  bool seen_nonzero = false;
  long long int_count = 0;
  long long frac_index = 0;
  while (i < n && (is_digit(s[i]) || s[i] == '.')) {
    if (s[i] == '.') {
      if (++points > 1) return false;
    } else {
      ++digits;
      if (points == 0) {
        ++int_count;
        if (!seen_nonzero && s[i] != '0') {
          seen_nonzero = true;
          int_digits_before_first = int_count;
        }
      } else {
        ++frac_index;
        if (!seen_nonzero && s[i] != '0') {
          seen_nonzero = true;
          first_pos = -frac_index;
        }
      }
    }
    ++i;
  }
  if (digits == 0) return false;
  if (seen_nonzero && int_digits_before_first > 0) first_pos = int_count - int_digits_before_first;
  long long e = 0;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    if (i >= n) return false;
    while (i < n && is_digit(s[i])) {
      if (e < 100'000'000) e = e * 10 + (s[i] - '0');
      ++i;
    }
    if (neg) e = -e;
  }
  if (i != n) return false;
  *has_nonzero = seen_nonzero;
  *lead_exp = first_pos + e;
  return true;
}

}  // namespace double_text_detail

base::Result<double> sql_parse_double(std::string_view input) {
  using namespace double_text_detail;
  const std::string_view t = sql_trim_unicode(input);
  auto refuse_nonfinite = [&] {
    return base::fail(base::EngineError::invalid_request(
        fmt::format("invalid DOUBLE `{}`: this engine stores neither NaN nor infinity", t)));
  };
  std::string_view body = t;
  bool negative = false;
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (ieq(body, "inf") || ieq(body, "infinity") || ieq(body, "nan")) return refuse_nonfinite();
  bool has_nonzero = false;
  long long lead_exp = 0;
  if (!valid_number(body, &has_nonzero, &lead_exp)) {
    return base::fail(base::EngineError::invalid_request(fmt::format("invalid DOUBLE `{}`", t)));
  }
  double value = 0.0;
  auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    if (has_nonzero && lead_exp >= 0) return refuse_nonfinite();
    value = 0.0;  // underflow
  } else if (ec != std::errc() || ptr != body.data() + body.size()) {
    return base::fail(base::EngineError::invalid_request(fmt::format("invalid DOUBLE `{}`", t)));
  }
  if (!std::isfinite(value)) return refuse_nonfinite();
  return negative ? -value : value;
}

std::string sql_double_to_string(double x) {
  if (x == 0.0) return std::signbit(x) ? "-0.0" : "0.0";
  if (!std::isfinite(x)) return std::isnan(x) ? "NaN" : (x < 0 ? "-inf" : "inf");
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  // sci looks like "-1.2345e+16" or "5e-07".
  bool negative = false;
  if (sci[0] == '-') {
    negative = true;
    sci.remove_prefix(1);
  }
  std::size_t e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digits += c;
  }
  int exponent = std::stoi(std::string(sci.substr(e_pos + 1)));
  std::string out = negative ? "-" : "";
  const double ax = std::fabs(x);
  if (ax >= 1e-4 && ax < 1e16) {
    const int n = static_cast<int>(digits.size());
    if (exponent >= 0) {
      if (n <= exponent + 1) {
        out += digits + std::string(static_cast<std::size_t>(exponent + 1 - n), '0') + ".0";
      } else {
        out += digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
               digits.substr(static_cast<std::size_t>(exponent + 1));
      }
    } else {
      out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return out;
  }
  out += digits.substr(0, 1);
  if (digits.size() > 1) out += "." + digits.substr(1);
  out += "e" + std::to_string(exponent);
  return out;
}

}  // namespace quorvyn::sql
