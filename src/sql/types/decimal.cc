#include "sql/types/decimal.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "sql/types/text_util.h"

namespace quorvyn::sql {
namespace decimal_detail {

constexpr Int128 kI128Max = static_cast<Int128>(~static_cast<UInt128>(0) >> 1);
constexpr Int128 kI128Min = -kI128Max - 1;
constexpr std::int64_t kExponentCap = 1'000'001;

base::EngineError invalid(std::string_view t) {
  return base::EngineError::invalid_request(fmt::format("invalid DECIMAL `{}`", t));
}
base::EngineError too_many_digits(std::string_view t) {
  return base::EngineError::invalid_request(fmt::format("DECIMAL `{}` has too many digits for exact storage", t));
}

bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

UInt128 magnitude(Int128 v) {
  return v < 0 ? static_cast<UInt128>(0) - static_cast<UInt128>(v) : static_cast<UInt128>(v);
}

std::string u128_digits(UInt128 u) {
  if (u == 0) return "0";
  char buf[48];
  int i = 0;
  while (u != 0) {
    buf[i++] = static_cast<char>('0' + static_cast<int>(u % 10));
    u /= 10;
  }
  std::string out(buf, buf + i);
  std::reverse(out.begin(), out.end());
  return out;
}

bool mul_overflows(Int128 a, Int128 b, Int128* out) { return __builtin_mul_overflow(a, b, out); }

int sign_of(Int128 v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Compares |a| and |b| numerically via their digit strings aligned at the point.
std::strong_ordering cmp_abs_digits(SqlDecimal a, SqlDecimal b) {
  auto split = [](SqlDecimal d, std::string* ip, std::string* fp) {
    std::string digits = u128_digits(magnitude(d.mantissa));
    if (digits.size() > d.scale) {
      *ip = digits.substr(0, digits.size() - d.scale);
      *fp = digits.substr(digits.size() - d.scale);
    } else {
      *ip = "";
      *fp = std::string(d.scale - digits.size(), '0') + digits;
    }
    if (*ip == "0") ip->clear();
  };
  std::string ai, af, bi, bf;
  split(a, &ai, &af);
  split(b, &bi, &bf);
  if (ai.size() != bi.size()) return ai.size() <=> bi.size();
  if (int c = ai.compare(bi); c != 0) return c <=> 0;
  std::size_t w = std::max(af.size(), bf.size());
  af.resize(w, '0');
  bf.resize(w, '0');
  return af.compare(bf) <=> 0;
}

}  // namespace decimal_detail

std::optional<Int128> sql_pow10_i128(std::uint32_t n) {
  if (n > 38) return std::nullopt;
  Int128 p = 1;
  for (std::uint32_t i = 0; i < n; ++i) p *= 10;
  return p;
}

std::string sql_int128_to_string(Int128 v) {
  std::string digits = decimal_detail::u128_digits(decimal_detail::magnitude(v));
  return v < 0 ? "-" + digits : digits;
}

std::optional<Int128> sql_int128_parse(std::string_view text) {
  bool neg = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    neg = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !decimal_detail::all_digits(text)) return std::nullopt;
  const UInt128 limit = static_cast<UInt128>(decimal_detail::kI128Max) + (neg ? 1 : 0);
  UInt128 acc = 0;
  for (char c : text) {
    UInt128 d = static_cast<UInt128>(c - '0');
    if (acc > (limit - d) / 10) return std::nullopt;
    acc = acc * 10 + d;
  }
  if (neg) return static_cast<Int128>(static_cast<UInt128>(0) - acc);
  return static_cast<Int128>(acc);
}

base::Result<SqlDecimal> sql_decimal_parse(std::string_view input) {
  using namespace decimal_detail;
  const std::string_view t = sql_trim_unicode(input);
  if (t.empty()) return base::fail(invalid(t));
  std::string_view rest = t;
  bool negative = false;
  if (rest[0] == '+' || rest[0] == '-') {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty()) return base::fail(invalid(t));

  std::int64_t exponent = 0;
  std::string_view digit_part = rest;
  if (std::size_t e = rest.find_first_of("eE"); e != std::string_view::npos) {
    digit_part = rest.substr(0, e);
    std::string_view exp_text = rest.substr(e + 1);
    bool exp_negative = false;
    if (!exp_text.empty() && (exp_text[0] == '+' || exp_text[0] == '-')) {
      exp_negative = exp_text[0] == '-';
      exp_text.remove_prefix(1);
    }
    if (exp_text.empty() || !all_digits(exp_text)) return base::fail(invalid(t));
    std::uint64_t mag = 0;
    bool overflow = false;
    for (char c : exp_text) {
      if (__builtin_mul_overflow(mag, std::uint64_t{10}, &mag) ||
          __builtin_add_overflow(mag, static_cast<std::uint64_t>(c - '0'), &mag)) {
        overflow = true;
        break;
      }
    }
    if (overflow || mag > static_cast<std::uint64_t>(kExponentCap)) mag = kExponentCap;
    exponent = exp_negative ? -static_cast<std::int64_t>(mag) : static_cast<std::int64_t>(mag);
  }

  std::string_view int_digits = digit_part;
  std::string_view frac_digits;
  if (std::size_t p = digit_part.find('.'); p != std::string_view::npos) {
    int_digits = digit_part.substr(0, p);
    frac_digits = digit_part.substr(p + 1);
  }
  if ((int_digits.empty() && frac_digits.empty()) || !all_digits(int_digits) || !all_digits(frac_digits)) {
    return base::fail(invalid(t));
  }

  const std::int64_t needed_scale = static_cast<std::int64_t>(frac_digits.size()) - exponent;
  if (needed_scale >= 19) {
    return base::fail(base::EngineError::invalid_request(
        fmt::format("DECIMAL `{}` would need a scale of at least {}; the maximum scale is {}", t, needed_scale,
                    kSqlDecimalMaxScale)));
  }

  UInt128 number = 0;
  const UInt128 limit = static_cast<UInt128>(kI128Max);
  for (std::string_view part : {int_digits, frac_digits}) {
    for (char c : part) {
      UInt128 d = static_cast<UInt128>(c - '0');
      if (number > (limit - d) / 10) return base::fail(too_many_digits(t));
      number = number * 10 + d;
    }
  }
  Int128 mantissa = static_cast<Int128>(number);
  std::uint8_t scale = 0;
  if (needed_scale >= 0) {
    scale = static_cast<std::uint8_t>(needed_scale);
  } else {
    auto power = sql_pow10_i128(static_cast<std::uint32_t>(std::min<std::int64_t>(-needed_scale, 1000)));
    if (!power || mul_overflows(mantissa, *power, &mantissa)) return base::fail(too_many_digits(t));
  }
  if (negative) mantissa = -mantissa;
  return SqlDecimal{mantissa, scale};
}

std::string sql_decimal_to_string(Int128 mantissa, std::uint32_t scale) {
  using namespace decimal_detail;
  if (scale == 0) return sql_int128_to_string(mantissa);
  std::string digits = u128_digits(magnitude(mantissa));
  std::string int_part, frac_part;
  if (digits.size() > scale) {
    int_part = digits.substr(0, digits.size() - scale);
    frac_part = digits.substr(digits.size() - scale);
  } else {
    int_part = "0";
    frac_part = std::string(scale - digits.size(), '0') + digits;
  }
  std::string out;
  if (mantissa < 0) out += '-';
  out += int_part;
  out += '.';
  out += frac_part;
  return out;
}

std::optional<Int128> sql_decimal_rescale(Int128 mantissa, std::uint32_t from_scale, std::uint32_t to_scale) {
  if (from_scale == to_scale) return mantissa;
  if (to_scale > from_scale) {
    auto power = sql_pow10_i128(to_scale - from_scale);
    Int128 out;
    if (!power || __builtin_mul_overflow(mantissa, *power, &out)) return std::nullopt;
    return out;
  }
  auto power = sql_pow10_i128(from_scale - to_scale);
  if (!power || mantissa % *power != 0) return std::nullopt;
  return mantissa / *power;
}

std::strong_ordering sql_decimal_cmp(SqlDecimal a, SqlDecimal b) {
  using namespace decimal_detail;
  const std::uint32_t target = std::max(a.scale, b.scale);
  auto ra = sql_decimal_rescale(a.mantissa, a.scale, target);
  auto rb = sql_decimal_rescale(b.mantissa, b.scale, target);
  if (ra && rb) return *ra <=> *rb;
  const int sa = sign_of(a.mantissa), sb = sign_of(b.mantissa);
  if (sa != sb) return sa <=> sb;
  if (sa == 0) return std::strong_ordering::equal;
  // Same non-zero sign: compare magnitudes exactly, then flip for negatives.
  std::strong_ordering mag = cmp_abs_digits(a, b);
  if (sa > 0) return mag;
  return 0 <=> mag;
}

SqlDecimal sql_decimal_normalize(SqlDecimal d) {
  while (d.scale > 0 && d.mantissa % 10 == 0) {
    d.mantissa /= 10;
    --d.scale;
  }
  return d;
}

}  // namespace quorvyn::sql
