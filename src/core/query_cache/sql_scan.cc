#include "core/query_cache/sql_scan.h"
#include "base/ascii_text.h"

namespace quorvyn::core {

namespace sql_scan_detail {

bool is_word_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Length of the Unicode white-space character at `i` in UTF-8, or 0.
std::size_t white_space_length(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) -> unsigned char {
    return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0;
  };
  const unsigned char c = b(0);
  if ((c >= 9 && c <= 13) || c == 32) return 1;
  if (c == 0xC2 && (b(1) == 0x85 || b(1) == 0xA0)) return 2;
  if (c == 0xE1 && b(1) == 0x9A && b(2) == 0x80) return 3;
  if (c == 0xE2 && b(1) == 0x80 && ((b(2) >= 0x80 && b(2) <= 0x8A) || b(2) == 0xA8 || b(2) == 0xA9 || b(2) == 0xAF)) {
    return 3;
  }
  if (c == 0xE2 && b(1) == 0x81 && b(2) == 0x9F) return 3;
  if (c == 0xE3 && b(1) == 0x80 && b(2) == 0x80) return 3;
  return 0;
}

// Bytes of the (possibly multi-byte) character at `i`; invalid bytes count alone.
std::size_t char_length(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  if (i + n > s.size()) return 1;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

}  // namespace sql_scan_detail

bool query_cache_word_is(const SqlToken& token, std::string_view word) {
  if (token.kind != SqlToken::Kind::Word || token.text.size() != word.size()) return false;
  return base::ascii_lower(token.text) == base::ascii_lower(word);
}

std::vector<SqlToken> query_cache_lex_sql(std::string_view s) {
  using sql_scan_detail::is_word_char;
  std::vector<SqlToken> out;
  const auto unterminated = [&out] { out.push_back({SqlToken::Kind::Quoted, {}}); };
  std::size_t i = 0;
  while (i < s.size()) {
    if (std::size_t ws = sql_scan_detail::white_space_length(s, i); ws > 0) {
      i += ws;
      continue;
    }
    const char c = s[i];
    if (c == '\'') {
      std::size_t j = i + 1;
      bool closed = false;
      while (j < s.size()) {
        if (s[j] == '\'') {
          if (j + 1 < s.size() && s[j + 1] == '\'') {
            j += 2;
            continue;
          }
          closed = true;
          break;
        }
        ++j;
      }
      if (!closed) {
        unterminated();
        return out;
      }
      out.push_back({SqlToken::Kind::StringLiteral, {}});
      i = j + 1;
      continue;
    }
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      std::size_t nl = s.find('\n', i);
      i = nl == std::string_view::npos ? s.size() : nl;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      std::size_t end = s.find("*/", i + 2);
      if (end == std::string_view::npos) {
        unterminated();
        return out;
      }
      i = end + 2;
      continue;
    }
    if (c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : c;
      std::size_t end = s.find(close, i + 1);
      if (end == std::string_view::npos) {
        unterminated();
        return out;
      }
      out.push_back({SqlToken::Kind::Quoted, {}});
      i = end + 1;
      continue;
    }
    if (is_word_char(static_cast<unsigned char>(c))) {
      std::size_t j = i;
      while (j < s.size() && is_word_char(static_cast<unsigned char>(s[j]))) ++j;
      out.push_back({SqlToken::Kind::Word, std::string(s.substr(i, j - i))});
      i = j;
      continue;
    }
    const std::size_t n = sql_scan_detail::char_length(s, i);
    out.push_back({SqlToken::Kind::Symbol, std::string(s.substr(i, n))});
    i += n;
  }
  return out;
}

std::optional<std::size_t> query_cache_name_index_after_keyword(const std::vector<SqlToken>& tokens,
                                                                std::string_view keyword) {
  std::size_t i = 0;
  while (i < tokens.size() && !query_cache_word_is(tokens[i], keyword)) ++i;
  if (i == tokens.size()) return std::nullopt;
  ++i;
  if (i < tokens.size() && query_cache_word_is(tokens[i], "if")) {
    ++i;
    if (i < tokens.size() && query_cache_word_is(tokens[i], "not")) ++i;
    if (i >= tokens.size() || !query_cache_word_is(tokens[i], "exists")) return std::nullopt;
    ++i;
  }
  if (i >= tokens.size() || tokens[i].kind != SqlToken::Kind::Word) return std::nullopt;
  return i;
}

std::optional<std::string> query_cache_name_after_keyword(const std::vector<SqlToken>& tokens,
                                                          std::string_view keyword) {
  auto i = query_cache_name_index_after_keyword(tokens, keyword);
  if (!i) return std::nullopt;
  return base::ascii_lower(tokens[*i].text);
}

}  // namespace quorvyn::core
