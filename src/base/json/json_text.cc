#include "base/json/json_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "base/json/json_messages.h"

namespace quorvyn::base {

namespace json_text_detail {

bool is_ws(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// " at line {} column {}": the line from 1, the column as the count of bytes of
// that line before `index` (so it names the byte just consumed).
std::string position_suffix(std::string_view text, std::size_t index) {
  index = std::min(index, text.size());
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return fmt::format(" at line {} column {}", line, index - line_start);
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (i + len > n) return false;
    if (p[i + 1] < lo || p[i + 1] > hi) return false;
    for (std::size_t k = 2; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether a number whose double conversion went out of range is too large
// (rather than too small to be anything but zero): the decimal exponent of its
// first significant digit is positive.
bool number_overflows(std::string_view int_digits, std::string_view frac_digits, long long exp) {
  long long lead = 0;  // decimal exponent of the first non-zero digit
  std::size_t nz = int_digits.find_first_not_of('0');
  if (nz != std::string_view::npos) {
    lead = static_cast<long long>(int_digits.size() - nz) - 1;
  } else {
    std::size_t fz = frac_digits.find_first_not_of('0');
    if (fz == std::string_view::npos) return false;
    lead = -static_cast<long long>(fz) - 1;
  }
  return lead + exp > 0;
}

}  // namespace json_text_detail

namespace d = json_text_detail;

JsonText::JsonText(std::string_view text, JsonInput input, int max_depth)
    : text_(text), input_(input), max_depth_(max_depth) {}

std::optional<char> JsonText::peek() {
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    if (!d::is_ws(c)) return c;
    ++pos_;
  }
  return std::nullopt;
}

EngineError JsonText::error(std::string_view message) const {
  return EngineError::serde(std::string(message) + d::position_suffix(text_, pos_));
}

EngineError JsonText::peek_error(std::string_view message) const {
  return EngineError::serde(std::string(message) + d::position_suffix(text_, std::min(pos_ + 1, text_.size())));
}

EngineError JsonText::locate(const EngineError& bare) const { return error(bare.message()); }

Status JsonText::enter() {
  if (depth_ >= max_depth_) return base::fail(peek_error("recursion limit exceeded"));
  ++depth_;
  return {};
}

Result<std::string> JsonText::parse_string() {
  ++pos_;  // the opening quote
  std::string out;
  for (;;) {
    std::size_t run = pos_;
    while (run < text_.size()) {
      auto c = static_cast<unsigned char>(text_[run]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++run;
    }
    out.append(text_.substr(pos_, run - pos_));
    pos_ = run;
    if (pos_ >= text_.size()) return base::fail(error("EOF while parsing a string"));
    char c = text_[pos_++];
    if (c == '"') break;
    if (c == '\\') {
      if (auto s = parse_escape(out); !s) return base::fail(std::move(s.error()));
      continue;
    }
    return base::fail(error("control character (\\u0000-\\u001F) found while parsing a string"));
  }
  // Escapes only ever produce well-formed sequences, so checking the result
  // checks the raw bytes of the text.
  if (input_ == JsonInput::Bytes && !d::valid_utf8(out)) return base::fail(error("invalid unicode code point"));
  return out;
}

Result<std::uint16_t> JsonText::parse_hex4() {
  if (text_.size() - pos_ < 4) {
    pos_ = text_.size();
    return base::fail(error("EOF while parsing a string"));
  }
  std::uint16_t n = 0;
  bool ok = true;
  for (int i = 0; i < 4; ++i) {
    int h = d::hex_value(text_[pos_ + i]);
    if (h < 0) ok = false;
    n = static_cast<std::uint16_t>(n * 16 + (h < 0 ? 0 : h));
  }
  pos_ += 4;
  if (!ok) return base::fail(error("invalid escape"));
  return n;
}

Status JsonText::parse_escape(std::string& out) {
  if (pos_ >= text_.size()) return base::fail(error("EOF while parsing a string"));
  char c = text_[pos_++];
  switch (c) {
    case '"':
      out += '"';
      return {};
    case '\\':
      out += '\\';
      return {};
    case '/':
      out += '/';
      return {};
    case 'b':
      out += '\b';
      return {};
    case 'f':
      out += '\f';
      return {};
    case 'n':
      out += '\n';
      return {};
    case 'r':
      out += '\r';
      return {};
    case 't':
      out += '\t';
      return {};
    case 'u':
      break;
    default:
      return base::fail(error("invalid escape"));
  }
  auto n = parse_hex4();
  if (!n) return base::fail(std::move(n.error()));
  if (*n >= 0xDC00 && *n <= 0xDFFF) return base::fail(error("lone leading surrogate in hex escape"));
  if (*n < 0xD800 || *n > 0xDBFF) {
    d::append_utf8(out, *n);
    return {};
  }
  // A leading surrogate must be followed by an escaped trailing one.
  for (char want : {'\\', 'u'}) {
    if (pos_ >= text_.size()) return base::fail(error("EOF while parsing a string"));
    if (text_[pos_++] != want) return base::fail(error("unexpected end of hex escape"));
  }
  auto n2 = parse_hex4();
  if (!n2) return base::fail(std::move(n2.error()));
  if (*n2 < 0xDC00 || *n2 > 0xDFFF) return base::fail(error("lone leading surrogate in hex escape"));
  std::uint32_t cp = ((static_cast<std::uint32_t>(*n - 0xD800) << 10) | (*n2 - 0xDC00)) + 0x10000;
  d::append_utf8(out, cp);
  return {};
}

Result<JsonNumber> JsonText::parse_number() {
  const std::size_t start = pos_;
  const std::size_t n = text_.size();
  bool negative = false;
  if (text_[pos_] == '-') {
    negative = true;
    ++pos_;
  }
  const std::size_t int_start = pos_;
  if (pos_ >= n) return base::fail(error("invalid number"));
  char c = text_[pos_];
  if (c == '0') {
    ++pos_;
    if (pos_ < n && d::is_digit(text_[pos_])) return base::fail(peek_error("invalid number"));
  } else if (c >= '1' && c <= '9') {
    while (pos_ < n && d::is_digit(text_[pos_])) ++pos_;
  } else {
    ++pos_;
    return base::fail(error("invalid number"));
  }
  std::string_view int_digits = text_.substr(int_start, pos_ - int_start);
  std::string_view frac_digits;
  long long exp = 0;
  bool is_float = false;
  if (pos_ < n && text_[pos_] == '.') {
    is_float = true;
    ++pos_;
    std::size_t frac_start = pos_;
    while (pos_ < n && d::is_digit(text_[pos_])) ++pos_;
    if (pos_ == frac_start) {
      return base::fail(pos_ < n ? peek_error("invalid number") : peek_error("EOF while parsing a value"));
    }
    frac_digits = text_.substr(frac_start, pos_ - frac_start);
  }
  if (pos_ < n && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
    is_float = true;
    ++pos_;
    bool exp_negative = false;
    if (pos_ < n && (text_[pos_] == '+' || text_[pos_] == '-')) exp_negative = text_[pos_++] == '-';
    if (pos_ >= n) return base::fail(error("EOF while parsing a value"));
    if (!d::is_digit(text_[pos_])) {
      ++pos_;
      return base::fail(error("invalid number"));
    }
    while (pos_ < n && d::is_digit(text_[pos_])) {
      // Saturate: an exponent this large decides the outcome on its own.
      if (exp < 100000) exp = exp * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    if (exp_negative) exp = -exp;
  }
  if (!is_float) {
    std::uint64_t v = 0;
    auto [p, ec] = std::from_chars(int_digits.data(), int_digits.data() + int_digits.size(), v);
    if (ec == std::errc()) {
      if (!negative) return JsonNumber{v};
      // "-0" is a float, as is anything below the smallest i64.
      if (v != 0 && v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
        return JsonNumber{static_cast<std::int64_t>(0 - v)};
      }
    }
  }
  double value = 0;
  const char* first = text_.data() + start;
  const char* last = text_.data() + pos_;
  auto [p, ec] = std::from_chars(first, last, value);
  if (ec == std::errc::result_out_of_range) {
    if (d::number_overflows(int_digits, frac_digits, exp)) return base::fail(error("number out of range"));
    value = negative ? -0.0 : 0.0;
  } else if (ec != std::errc() || std::isinf(value)) {
    return base::fail(error("number out of range"));
  }
  return JsonNumber{value};
}

Status JsonText::parse_ident(std::string_view rest) {
  for (char want : rest) {
    if (pos_ >= text_.size()) return base::fail(error("EOF while parsing a value"));
    if (text_[pos_++] != want) return base::fail(error("expected ident"));
  }
  return {};
}

Status JsonText::parse_null() {
  ++pos_;
  return parse_ident("ull");
}

Result<bool> JsonText::parse_bool() {
  char c = text_[pos_++];
  if (c == 't') {
    if (auto s = parse_ident("rue"); !s) return base::fail(std::move(s.error()));
    return true;
  }
  if (auto s = parse_ident("alse"); !s) return base::fail(std::move(s.error()));
  return false;
}

EngineError JsonText::invalid_type(std::string_view expected) {
  auto c = peek();
  if (!c) return peek_error("EOF while parsing a value");
  std::string found;
  switch (*c) {
    case 'n': {
      if (auto s = parse_null(); !s) return std::move(s.error());
      found = "unit value";
      break;
    }
    case 't':
    case 'f': {
      auto b = parse_bool();
      if (!b) return std::move(b.error());
      found = *b ? "boolean `true`" : "boolean `false`";
      break;
    }
    case '"': {
      auto s = parse_string();
      if (!s) return std::move(s.error());
      found = json_found_string(*s);
      break;
    }
    case '[':
      return peek_error(json_invalid_type_message("sequence", expected));
    case '{':
      return peek_error(json_invalid_type_message("map", expected));
    default: {
      if (*c != '-' && !d::is_digit(*c)) return peek_error("expected value");
      auto num = parse_number();
      if (!num) return std::move(num.error());
      found = json_found_number(*num);
    }
  }
  return error(json_invalid_type_message(found, expected));
}

Result<bool> JsonText::next_element(bool& first) {
  auto c = peek();
  if (!c) return base::fail(peek_error("EOF while parsing a list"));
  if (*c == ']') return false;
  if (!first) {
    if (*c != ',') return base::fail(peek_error("expected `,` or `]`"));
    ++pos_;
    c = peek();
    if (!c) return base::fail(peek_error("EOF while parsing a value"));
    if (*c == ']') return base::fail(peek_error("trailing comma"));
  }
  first = false;
  return true;
}

Status JsonText::end_array() {
  auto c = peek();
  if (!c) return base::fail(peek_error("EOF while parsing a list"));
  if (*c == ']') {
    ++pos_;
    return {};
  }
  if (*c == ',') {
    ++pos_;
    auto next = peek();
    if (next == ']') return base::fail(peek_error("trailing comma"));
  }
  return base::fail(peek_error("trailing characters"));
}

Result<std::optional<std::string>> JsonText::next_key(bool& first) {
  auto c = peek();
  if (!c) return base::fail(peek_error("EOF while parsing an object"));
  if (*c == '}') return std::optional<std::string>{};
  if (!first) {
    if (*c != ',') return base::fail(peek_error("expected `,` or `}`"));
    ++pos_;
    c = peek();
    if (!c) return base::fail(peek_error("EOF while parsing a value"));
  }
  first = false;
  if (*c == '"') {
    auto key = parse_string();
    if (!key) return base::fail(std::move(key.error()));
    return std::optional<std::string>(std::move(*key));
  }
  if (*c == '}') return base::fail(peek_error("trailing comma"));
  return base::fail(peek_error("key must be a string"));
}

Status JsonText::parse_colon() {
  auto c = peek();
  if (!c) return base::fail(peek_error("EOF while parsing an object"));
  if (*c != ':') return base::fail(peek_error("expected `:`"));
  ++pos_;
  return {};
}

Status JsonText::end_object() {
  auto c = peek();
  if (!c) return base::fail(peek_error("EOF while parsing an object"));
  if (*c == '}') {
    ++pos_;
    return {};
  }
  if (*c == ',') return base::fail(peek_error("trailing comma"));
  return base::fail(peek_error("trailing characters"));
}

Status JsonText::parse_value_into(nlohmann::json& out, JsonDuplicateKeys duplicates, bool keep) {
  auto c = peek();
  if (!c) return base::fail(peek_error("EOF while parsing a value"));
  switch (*c) {
    case 'n': {
      if (auto s = parse_null(); !s) return s;
      if (keep) out = nullptr;
      return {};
    }
    case 't':
    case 'f': {
      auto b = parse_bool();
      if (!b) return base::fail(std::move(b.error()));
      if (keep) out = *b;
      return {};
    }
    case '"': {
      auto s = parse_string();
      if (!s) return base::fail(std::move(s.error()));
      if (keep) out = std::move(*s);
      return {};
    }
    case '[': {
      if (auto s = enter(); !s) return s;
      ++pos_;
      if (keep) out = nlohmann::json::array();
      bool first = true;
      for (;;) {
        auto more = next_element(first);
        if (!more) return base::fail(std::move(more.error()));
        if (!*more) break;
        nlohmann::json elem;
        if (auto s = parse_value_into(elem, duplicates, keep); !s) return s;
        if (keep) out.push_back(std::move(elem));
      }
      if (auto s = end_array(); !s) return s;
      leave();
      return {};
    }
    case '{': {
      if (auto s = enter(); !s) return s;
      ++pos_;
      if (keep) out = nlohmann::json::object();
      bool first = true;
      for (;;) {
        auto key = next_key(first);
        if (!key) return base::fail(std::move(key.error()));
        if (!*key) break;
        if (keep && duplicates == JsonDuplicateKeys::Refuse && out.contains(**key)) {
          return base::fail(error(json_duplicate_field_message(**key)));
        }
        if (auto s = parse_colon(); !s) return s;
        nlohmann::json member;
        if (auto s = parse_value_into(member, duplicates, keep); !s) return s;
        if (keep) out[std::move(**key)] = std::move(member);
      }
      if (auto s = end_object(); !s) return s;
      leave();
      return {};
    }
    default:
      break;
  }
  if (*c != '-' && !d::is_digit(*c)) return base::fail(peek_error("expected value"));
  auto num = parse_number();
  if (!num) return base::fail(std::move(num.error()));
  if (keep) std::visit([&out](auto v) { out = v; }, *num);
  return {};
}

Status JsonText::skip_value() {
  nlohmann::json unused;
  return parse_value_into(unused, JsonDuplicateKeys::KeepLast, false);
}

Result<nlohmann::json> JsonText::parse_value(JsonDuplicateKeys duplicates) {
  nlohmann::json out;
  if (auto s = parse_value_into(out, duplicates, true); !s) return base::fail(std::move(s.error()));
  return out;
}

Status JsonText::finish() {
  if (peek()) return base::fail(peek_error("trailing characters"));
  return {};
}

Status JsonNode::enter() const {
  if (level_ >= max_depth_) return base::fail(json_error("recursion limit exceeded"));
  return {};
}

Status JsonNode::check_nesting() const {
  int budget = max_depth_ - level_;
  if (json_nesting_depth(*value_, budget) > budget) return base::fail(json_error("recursion limit exceeded"));
  return {};
}

Result<nlohmann::json> parse_json_strict(std::string_view text, const JsonParseOptions& options) {
  JsonText t(text, options.input, options.max_depth);
  auto v = t.parse_value(options.duplicates);
  if (!v) return v;
  if (auto s = t.finish(); !s) return base::fail(std::move(s.error()));
  return v;
}

std::string json_dump(const nlohmann::json& value) {
  try {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception&) {
    // Only reachable for values nlohmann cannot write at all; never for text.
    return "null";
  }
}

int json_nesting_depth(const nlohmann::json& value, int limit) {
  if (!value.is_structured()) return 0;
  std::vector<std::pair<const nlohmann::json*, int>> stack;
  stack.emplace_back(&value, 1);
  int deepest = 1;
  if (limit < 1) return limit + 1;
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    for (const auto& child : *node) {
      if (!child.is_structured()) continue;
      if (depth + 1 > limit) return limit + 1;
      deepest = std::max(deepest, depth + 1);
      stack.emplace_back(&child, depth + 1);
    }
  }
  return deepest;
}

bool json_strict_equal(const nlohmann::json& a, const nlohmann::json& b) {
  using vt = nlohmann::json::value_t;
  std::vector<std::pair<const nlohmann::json*, const nlohmann::json*>> stack;
  stack.emplace_back(&a, &b);
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    bool xi = x->is_number_integer();
    bool yi = y->is_number_integer();
    if (xi && yi) {
      // Compare signed and unsigned integers by value.
      bool xneg = !x->is_number_unsigned() && x->get<std::int64_t>() < 0;
      bool yneg = !y->is_number_unsigned() && y->get<std::int64_t>() < 0;
      if (xneg != yneg) return false;
      if (xneg ? x->get<std::int64_t>() != y->get<std::int64_t>()
               : x->get<std::uint64_t>() != y->get<std::uint64_t>()) {
        return false;
      }
      continue;
    }
    if (x->type() != y->type()) return false;
    switch (x->type()) {
      case vt::array:
        if (x->size() != y->size()) return false;
        for (std::size_t i = 0; i < x->size(); ++i) stack.emplace_back(&(*x)[i], &(*y)[i]);
        break;
      case vt::object: {
        if (x->size() != y->size()) return false;
        auto yi_it = y->begin();
        for (auto xi_it = x->begin(); xi_it != x->end(); ++xi_it, ++yi_it) {
          if (xi_it.key() != yi_it.key()) return false;
          stack.emplace_back(&xi_it.value(), &yi_it.value());
        }
        break;
      }
      default:
        if (*x != *y) return false;
    }
  }
  return true;
}

}  // namespace quorvyn::base
