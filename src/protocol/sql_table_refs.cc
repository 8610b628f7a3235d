#include "protocol/sql_table_refs.h"

#include <algorithm>
#include <array>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "base/ascii_text.h"
#include "protocol/roles.h"

namespace quorvyn::protocol {

namespace {

struct ScanToken {
  bool word = false;
  bool quoted = false;
  std::string text;  // the word (lowercased when unquoted), or the punctuation character
};

constexpr std::array<std::string_view, 25> kScanClauseWords = {
    "on",     "as",     "set",    "for",    "join",    "left",      "full",     "where",  "inner",
    "right",  "cross",  "group",  "order",  "limit",   "union",     "using",    "having", "values",
    "select", "offset", "window", "except", "natural", "returning", "intersect"};

constexpr std::array<std::string_view, 7> kScanSkipWords = {"if",        "not",    "only",   "temp",
                                                            "temporary", "exists", "lateral"};

constexpr std::array<std::string_view, 8> kScanTriggerWords = {"from",  "join",   "into",     "view",
                                                               "table", "update", "truncate", "index"};

// Statements that reach tables the keyword scan cannot see.
constexpr std::array<std::string_view, 13> kScanOpaqueWords = {"copy",    "analyze", "analyse", "vacuum", "reindex",
                                                               "cluster", "call",    "execute", "exec",   "do",
                                                               "grant",   "revoke",  "refresh"};

bool scan_in(std::string_view w, auto const& list) { return std::find(list.begin(), list.end(), w) != list.end(); }

bool scan_is_clause_token(const ScanToken& t) {
  if (!t.word) return false;
  if (t.quoted) return t.text == "(";
  return scan_in(t.text, kScanClauseWords);
}

// Tokenises, skipping comments and literals. Sets `complete` false on an
// unterminated quote or comment.
std::vector<ScanToken> scan_tokenize(std::string_view s, bool& complete) {
  std::vector<ScanToken> out;
  std::size_t i = 0;
  const auto n = static_cast<int32_t>(s.size());
  while (i < s.size()) {
    char c = s[i];
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      while (i < s.size() && s[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      auto end = s.find("*/", i + 2);
      if (end == std::string_view::npos) {
        complete = false;
        break;
      }
      i = end + 2;
      continue;
    }
    if (c == '"' || c == '`' || c == '\'') {
      std::string content;
      std::size_t j = i + 1;
      bool closed = false;
      while (j < s.size()) {
        if (s[j] == c) {
          if (j + 1 < s.size() && s[j + 1] == c) {
            content += c;
            j += 2;
            continue;
          }
          closed = true;
          ++j;
          break;
        }
        content += s[j++];
      }
      if (!closed) complete = false;
      if (c != '\'') out.push_back({true, true, std::move(content)});
      i = j;
      continue;
    }
    int32_t pos = static_cast<int32_t>(i);
    UChar32 cp = 0;
    U8_NEXT(s.data(), pos, n, cp);
    if (cp >= 0 && u_isUWhiteSpace(cp)) {
      i = static_cast<std::size_t>(pos);
      continue;
    }
    auto is_word_cp = [](UChar32 x) {
      if (x == '_') return true;
      if (x < 0) return false;
      auto type = u_charType(x);
      return u_isUAlphabetic(x) || type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
    };
    if (is_word_cp(cp)) {
      std::size_t start = i;
      i = static_cast<std::size_t>(pos);
      while (i < s.size()) {
        int32_t p2 = static_cast<int32_t>(i);
        UChar32 c2 = 0;
        U8_NEXT(s.data(), p2, n, c2);
        if (!(c2 == '.' || is_word_cp(c2))) break;
        i = static_cast<std::size_t>(p2);
      }
      out.push_back({true, false, base::ascii_lower(s.substr(start, i - start))});
      continue;
    }
    out.push_back({false, false, std::string(s.substr(i, static_cast<std::size_t>(pos) - i))});
    i = static_cast<std::size_t>(pos);
  }
  return out;
}

std::string scan_name_of(const ScanToken& t) {
  auto dot = t.text.rfind('.');
  std::string part = dot == std::string::npos ? t.text : t.text.substr(dot + 1);
  return base::ascii_lower(part);
}

// Reads a name starting at `i`; returns the index where the walk resumes.
std::size_t scan_read_name(const std::vector<ScanToken>& toks, std::size_t i, bool after_truncate,
                           std::vector<std::string>& names, bool& got) {
  got = false;
  while (i < toks.size()) {
    const auto& t = toks[i];
    if (!t.word) return i;
    if (!t.quoted && (scan_in(t.text, kScanSkipWords) || (after_truncate && t.text == "table"))) {
      ++i;
      continue;
    }
    if (scan_is_clause_token(t)) return i;
    names.push_back(scan_name_of(t));
    got = true;
    return i + 1;
  }
  return i;
}

}  // namespace

SqlTableScan proto_sql_table_scan(std::string_view sql) {
  SqlTableScan out;
  auto toks = scan_tokenize(sql, out.complete);
  bool index_flag = false;
  bool statement_start = true;
  std::size_t i = 0;
  while (i < toks.size()) {
    const auto& t = toks[i];
    if (!t.word || t.text.empty()) {
      if (!t.word && t.text == ";") statement_start = true;
      ++i;
      continue;
    }
    const std::string& w = t.text;
    bool was_start = statement_start;
    statement_start = false;
    if (!t.quoted && was_start && scan_in(w, kScanOpaqueWords)) out.complete = false;
    // A table after USING (MERGE ... USING s, DELETE ... USING s) is not a
    // trigger of the scan; JOIN ... USING (cols) is harmless.
    if (!t.quoted && w == "using" && i + 1 < toks.size() && toks[i + 1].word) out.complete = false;
    bool trigger = false;
    if (!t.quoted && w == "index") {
      index_flag = true;
    } else if (!t.quoted && w == "on") {
      trigger = index_flag;
      index_flag = false;
    } else if (!t.quoted && (w == "from" || w == "join" || w == "into" || w == "view" || w == "table" ||
                             w == "update" || w == "truncate")) {
      trigger = true;
    }
    if (!trigger || i + 1 >= toks.size()) {
      ++i;
      continue;
    }
    bool got = false;
    std::size_t next = scan_read_name(toks, i + 1, w == "truncate", out.tables, got);
    if (!got || w != "from") {
      i = next;
      continue;
    }
    // The rest of the FROM list.
    int depth = 0;
    i = next;
    while (i < toks.size()) {
      const auto& f = toks[i];
      if (!f.word) {
        // A statement ends every list, whatever the parenthesis depth.
        if (f.text == ";") break;
        if (f.text == "(") {
          ++depth;
        } else if (f.text == ")") {
          if (depth == 0) break;
          --depth;
        } else if (f.text == "," && depth == 0) {
          bool got2 = false;
          i = scan_read_name(toks, i + 1, false, out.tables, got2);
          continue;
        }
        ++i;
        continue;
      }
      if (depth == 0 && scan_is_clause_token(f) && !(f.text == "as" && !f.quoted)) break;
      // Another trigger word is never an alias: let the walk see it.
      if (depth == 0 && !f.quoted && scan_in(f.text, kScanTriggerWords)) break;
      ++i;
    }
  }
  std::sort(out.tables.begin(), out.tables.end());
  out.tables.erase(std::unique(out.tables.begin(), out.tables.end()), out.tables.end());
  return out;
}

std::vector<std::string> proto_sql_table_refs(std::string_view sql) { return proto_sql_table_scan(sql).tables; }

bool proto_sql_is_drop_database(std::string_view sql) {
  std::string lower = base::ascii_lower(sql);
  // Comments become white space; an unterminated block comment runs to the end.
  std::string cleaned;
  for (std::size_t i = 0; i < lower.size();) {
    if (lower.compare(i, 2, "--") == 0) {
      while (i < lower.size() && lower[i] != '\n') ++i;
      cleaned += ' ';
    } else if (lower.compare(i, 2, "/*") == 0) {
      auto end = lower.find("*/", i + 2);
      i = end == std::string::npos ? lower.size() : end + 2;
      cleaned += ' ';
    } else {
      cleaned += lower[i++];
    }
  }
  std::string prev;
  std::string cur;
  auto flush = [&]() {
    if (cur.empty()) return false;
    bool hit = prev == "drop" && cur == "database";
    prev = std::move(cur);
    cur.clear();
    return hit;
  };
  for (char c : cleaned) {
    bool word = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (word) {
      cur += c;
    } else if (flush()) {
      return true;
    }
  }
  return flush();
}

}  // namespace quorvyn::protocol
