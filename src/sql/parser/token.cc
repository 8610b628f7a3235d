#include "sql/parser/token.h"

#include <charconv>

#include <fmt/format.h>

#include "base/unicode_text.h"
#include "sql/types/decimal.h"
#include "sql/types/double_text.h"

namespace quorvyn::sql {
namespace token_detail {

base::EngineError syntax(std::string msg) { return base::EngineError::invalid_request("syntax error: " + msg); }

bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }
bool is_word_start(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_word_char(char32_t c) { return is_word_start(c) || is_digit(c); }

// A previous token after which `-` is the binary operator rather than a sign.
bool ends_operand(const std::vector<SqlToken>& tokens) {
  if (tokens.empty()) return false;
  const auto& t = tokens.back();
  switch (t.kind) {
    case SqlToken::Kind::Word:
    case SqlToken::Kind::Int:
    case SqlToken::Kind::Num:
    case SqlToken::Kind::Str:
    case SqlToken::Kind::Placeholder:
    case SqlToken::Kind::Numbered:
    case SqlToken::Kind::Named:
      return true;
    case SqlToken::Kind::Sym:
      return t.sym == ')' || t.sym == ']';
    default:
      return false;
  }
}

std::string ascii_of(const std::u32string& s, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += static_cast<char>(s[i]);
  return out;
}

class Scanner {
 public:
  explicit Scanner(std::u32string cps) : s_(std::move(cps)) {}

  base::Result<std::vector<SqlToken>> run() {
    while (true) {
      while (i_ < s_.size() && sql_is_white_space(s_[i_])) ++i_;
      if (i_ >= s_.size()) break;
      auto st = step();
      if (!st) return base::fail(st.error());
    }
    return std::move(out_);
  }

 private:
  char32_t at(std::size_t k) const { return k < s_.size() ? s_[k] : 0; }

  void push_sym(char c, std::size_t len) {
    out_.push_back(SqlToken::symbol(c));
    i_ += len;
  }
  void push_op(CompareOp op, std::size_t len) {
    SqlToken t;
    t.kind = SqlToken::Kind::Op;
    t.op = op;
    out_.push_back(std::move(t));
    i_ += len;
  }
  void push_json(JsonOpKind k, std::size_t len) {
    SqlToken t;
    t.kind = SqlToken::Kind::JsonOp;
    t.json_op = k;
    out_.push_back(std::move(t));
    i_ += len;
  }
  void push_kind(SqlToken::Kind k, std::size_t len) {
    SqlToken t;
    t.kind = k;
    out_.push_back(std::move(t));
    i_ += len;
  }

  // Text between two delimiters, a doubled delimiter standing for one.
  base::Result<std::string> quoted(char32_t delim, std::string_view unterminated) {
    std::string text;
    std::size_t k = i_ + 1;
    while (true) {
      if (k >= s_.size()) return base::fail(syntax(std::string(unterminated)));
      if (s_[k] == delim) {
        if (at(k + 1) == delim) {
          sql_append_utf8(delim, text);
          k += 2;
          continue;
        }
        i_ = k + 1;
        return text;
      }
      sql_append_utf8(s_[k], text);
      ++k;
    }
  }

  base::Status number() {
    const std::size_t start = i_;
    std::size_t k = i_;
    if (s_[k] == '-') ++k;
    while (is_digit(at(k))) ++k;
    bool fraction = false, exponent = false;
    if (at(k) == '.' && is_digit(at(k + 1))) {
      fraction = true;
      k += 1;
      while (is_digit(at(k))) ++k;
    }
    if (at(k) == 'e' || at(k) == 'E') {
      std::size_t e = k + 1;
      if (at(e) == '+' || at(e) == '-') ++e;
      if (is_digit(at(e))) {
        exponent = true;
        k = e;
        while (is_digit(at(k))) ++k;
      }
    }
    const std::string text = ascii_of(s_, start, k);
    i_ = k;
    SqlToken t;
    if (!fraction && !exponent) {
      std::int64_t v = 0;
      auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (ec == std::errc() && p == text.data() + text.size()) {
        out_.push_back(SqlToken::integer(v));
        return {};
      }
    }
    if (exponent) {
      auto d = sql_parse_double(text);
      if (!d) return base::fail(syntax(fmt::format("invalid number `{}`", text)));
      t.num = SqlValue::from_finite_double(*d == 0.0 ? 0.0 : *d);
    } else {
      auto d = sql_decimal_parse(text);
      if (!d) return base::fail(syntax(fmt::format("invalid number `{}`", text)));
      t.num = SqlValue::from_decimal(*d);
    }
    t.kind = SqlToken::Kind::Num;
    out_.push_back(std::move(t));
    return {};
  }

  base::Status dollar() {
    std::size_t k = i_ + 1;
    while (is_digit(at(k))) ++k;
    if (k == i_ + 1) {
      return base::fail(syntax("`$` begins a numbered parameter and must be followed by digits, as `$1`"));
    }
    const std::string digits = ascii_of(s_, i_ + 1, k);
    i_ = k;
    std::uint64_t n = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc()) return base::fail(syntax(fmt::format("`${}` is not a usable parameter number", digits)));
    if (n == 0) return base::fail(syntax("numbered parameters start at `$1`; there is no `$0`"));
    SqlToken t;
    t.kind = SqlToken::Kind::Numbered;
    t.number = n;
    out_.push_back(std::move(t));
    return {};
  }

  base::Status step() {
    const char32_t c = s_[i_];
    const char32_t n1 = at(i_ + 1);
    if (c == '\'') {
      auto text = quoted('\'', "unterminated string literal");
      if (!text) return base::fail(text.error());
      SqlToken t;
      t.kind = SqlToken::Kind::Str;
      t.text = std::move(*text);
      out_.push_back(std::move(t));
      return {};
    }
    if (c == '"') {
      // Quoted identifiers let names that are not plain words (spaces, reserved
      // words, mixed symbols) be written, and read back, exactly.
      auto text = quoted('"', "unterminated quoted identifier");
      if (!text) return base::fail(text.error());
      if (text->empty()) return base::fail(syntax("a quoted identifier cannot be empty"));
      out_.push_back(SqlToken::word(std::move(*text), true));
      return {};
    }
    if ((c == '-' || c == '#') && n1 == '>') {
      const bool long_form = at(i_ + 2) == '>';
      if (c == '-') {
        push_json(long_form ? JsonOpKind::GetText : JsonOpKind::Get, long_form ? 3 : 2);
      } else {
        push_json(long_form ? JsonOpKind::PathText : JsonOpKind::Path, long_form ? 3 : 2);
      }
      return {};
    }
    if (c == '&' && n1 == '&') return push_json(JsonOpKind::Overlap, 2), base::Status{};
    if (c == '<' && n1 == '@') return push_json(JsonOpKind::ContainedBy, 2), base::Status{};
    if (c == '@' && n1 == '>') return push_json(JsonOpKind::Contains, 2), base::Status{};
    if (c == '-' && is_digit(n1) && !ends_operand(out_)) return number();
    if (is_digit(c)) return number();
    if (is_word_start(c)) {
      std::size_t k = i_;
      while (is_word_char(at(k))) ++k;
      out_.push_back(SqlToken::word(ascii_of(s_, i_, k)));
      i_ = k;
      return {};
    }
    switch (c) {
      case '!':
        if (n1 == '=') return push_op(CompareOp::Neq, 2), base::Status{};
        return base::fail(syntax("expected `!=`"));
      case ':': {
        if (n1 == ':') return push_sym(':', 2), base::Status{};
        if (is_word_start(n1)) {
          std::size_t k = i_ + 1;
          while (is_word_char(at(k))) ++k;
          SqlToken t;
          t.kind = SqlToken::Kind::Named;
          t.text = ascii_of(s_, i_ + 1, k);
          out_.push_back(std::move(t));
          i_ = k;
          return {};
        }
        return base::fail(syntax("expected `::` (a cast); a lone `:` is not an operator"));
      }
      case '=':
        return push_op(CompareOp::Eq, 1), base::Status{};
      case '~':
        if (n1 == '*') return push_op(CompareOp::RegexCi, 2), base::Status{};
        return push_op(CompareOp::Regex, 1), base::Status{};
      case '<':
        if (n1 == '=') return push_op(CompareOp::Lte, 2), base::Status{};
        if (n1 == '>') return push_op(CompareOp::Neq, 2), base::Status{};
        return push_op(CompareOp::Lt, 1), base::Status{};
      case '>':
        if (n1 == '=') return push_op(CompareOp::Gte, 2), base::Status{};
        return push_op(CompareOp::Gt, 1), base::Status{};
      case '|':
        if (n1 == '|') return push_kind(SqlToken::Kind::Concat, 2), base::Status{};
        return base::fail(syntax("expected `||` (string concatenation); this dialect has no single-pipe operator"));
      case '(':
      case ')':
      case ',':
      case ';':
      case '*':
      case '.':
      case '+':
      case '-':
      case '/':
      case '[':
      case ']':
        return push_sym(static_cast<char>(c), 1), base::Status{};
      case '?':
        return push_kind(SqlToken::Kind::Placeholder, 1), base::Status{};
      case '$':
        return dollar();
      case '%':
        return base::fail(
            syntax("`%` placeholders (`%s`, `%(name)s`) are a client-side driver convention and are not bound by "
                   "this server: send `?` or `$1` and pass the values as parameters"));
      default: {
        std::string ch;
        sql_append_utf8(c, ch);
        return base::fail(syntax(fmt::format("unexpected character `{}`", ch)));
      }
    }
  }

  std::u32string s_;
  std::size_t i_ = 0;
  std::vector<SqlToken> out_;
};

void debug_escape(char32_t c, char quote, std::string& out) {
  switch (c) {
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case 0:
      out += "\\0";
      return;
    case '\\':
      out += "\\\\";
      return;
    default:
      break;
  }
  if (c == static_cast<char32_t>(quote)) {
    out += '\\';
    out += quote;
    return;
  }
  if (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0)) {
    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    return;
  }
  sql_append_utf8(c, out);
}

}  // namespace token_detail

bool sql_is_white_space(char32_t c) { return base::unicode_is_white_space(c); }

std::u32string sql_decode_utf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    int len = 0;
    char32_t cp = 0;
    if (b < 0x80) {
      len = 1, cp = b;
    } else if ((b & 0xe0) == 0xc0) {
      len = 2, cp = b & 0x1f;
    } else if ((b & 0xf0) == 0xe0) {
      len = 3, cp = b & 0x0f;
    } else if ((b & 0xf8) == 0xf0) {
      len = 4, cp = b & 0x07;
    }
    bool ok = len > 0 && i + len <= text.size();
    for (int k = 1; ok && k < len; ++k) {
      const auto cb = static_cast<unsigned char>(text[i + k]);
      if ((cb & 0xc0) != 0x80) ok = false;
      cp = (cp << 6) | (cb & 0x3f);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (ok && (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))) ok = false;
    if (!ok) {
      out.push_back(0xfffd);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

void sql_append_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

base::Result<std::vector<SqlToken>> sql_tokenize(std::string_view text) {
  token_detail::Scanner scanner(sql_decode_utf8(text));
  return scanner.run();
}

std::string sql_debug_quote(std::string_view s) {
  std::string out = "\"";
  for (char32_t c : sql_decode_utf8(s)) token_detail::debug_escape(c, '"', out);
  out += '"';
  return out;
}

std::string_view json_op_kind_name(JsonOpKind k) {
  static constexpr std::string_view kNames[] = {"Get",      "GetText",     "Path",   "PathText",
                                                "Contains", "ContainedBy", "Overlap"};
  return kNames[static_cast<int>(k)];
}

std::string sql_token_debug(const SqlToken& t) {
  switch (t.kind) {
    case SqlToken::Kind::Word:
      return "Word(" + sql_debug_quote(t.text) + ")";
    case SqlToken::Kind::Int:
      return fmt::format("Int({})", t.int_value);
    case SqlToken::Kind::Num:
      if (t.num.kind() == SqlValueKind::Double) return "Num(Double(" + sql_double_to_string(t.num.as_double()) + "))";
      return fmt::format("Num(Decimal({}, {}))", sql_int128_to_string(t.num.as_decimal().mantissa),
                         t.num.as_decimal().scale);
    case SqlToken::Kind::Str:
      return "Str(" + sql_debug_quote(t.text) + ")";
    case SqlToken::Kind::Sym: {
      std::string out = "Sym('";
      token_detail::debug_escape(static_cast<unsigned char>(t.sym), '\'', out);
      return out + "')";
    }
    case SqlToken::Kind::Op:
      return fmt::format("Op({})", compare_op_name(t.op));
    case SqlToken::Kind::Concat:
      return "Concat";
    case SqlToken::Kind::Placeholder:
      return "Placeholder";
    case SqlToken::Kind::Numbered:
      return fmt::format("Numbered({})", t.number);
    case SqlToken::Kind::JsonOp:
      return fmt::format("JsonOp({})", json_op_kind_name(t.json_op));
    case SqlToken::Kind::Named:
      return "Named(" + sql_debug_quote(t.text) + ")";
  }
  return "?";
}

std::string sql_token_opt_debug(const SqlToken* t) {
  if (t == nullptr) return "None";
  return "Some(" + sql_token_debug(*t) + ")";
}

}  // namespace quorvyn::sql
