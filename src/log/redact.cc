#include "log/redact.h"
#include "base/ascii_text.h"

#include <array>
#include <shared_mutex>

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace quorvyn::log {

namespace redact_detail {

constexpr std::array<std::string_view, 13> kSensitiveSubstrings = {
    "password",  "passwd",     "passphrase",    "secret",    "credential", "apikey",         "accesskey",
    "secretkey", "privatekey", "authorization", "sessionid", "cardnumber", "securityanswer",
};

constexpr std::array<std::string_view, 7> kSensitiveWords = {"token", "totp", "pwd", "ssn", "cvv", "cvc", "otp"};

bool is_alphanumeric(UChar32 c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  auto category = u_charType(c);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

bool is_numeric(UChar32 c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  auto category = u_charType(c);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

bool is_upper(UChar32 c) { return c < 0x80 ? (c >= 'A' && c <= 'Z') : u_isUUppercase(c) != 0; }
bool is_lower(UChar32 c) { return c < 0x80 ? (c >= 'a' && c <= 'z') : u_isULowercase(c) != 0; }

// Appends the full lower-case mapping of `c` (possibly several characters) as UTF-8.
void append_lower(std::string& out, UChar32 c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
    return;
  }
  UChar src[2];
  int32_t src_len = 0;
  U16_APPEND_UNSAFE(src, src_len, c);
  UChar lowered[8];
  UErrorCode status = U_ZERO_ERROR;
  int32_t lowered_len = u_strToLower(lowered, 8, src, src_len, "", &status);
  if (U_FAILURE(status) || lowered_len > 8) {
    lowered_len = 0;
    U16_APPEND_UNSAFE(lowered, lowered_len, u_tolower(c));
  }
  for (int32_t i = 0; i < lowered_len;) {
    UChar32 mapped;
    U16_NEXT(lowered, i, lowered_len, mapped);
    char buf[4];
    int32_t n = 0;
    U8_APPEND_UNSAFE(buf, n, mapped);
    out.append(buf, static_cast<std::size_t>(n));
  }
}

// Walks the code points of `key`; invalid UTF-8 bytes come out as negative
// values, which no property test accepts.
template <typename Fn>
void for_each_code_point(std::string_view key, Fn&& fn) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(key.data());
  int32_t length = static_cast<int32_t>(key.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    fn(c);
  }
}

bool contains_sensitive_substring(std::string_view key) {
  std::string normalised;
  normalised.reserve(key.size());
  for_each_code_point(key, [&](UChar32 c) {
    if (c >= 0 && is_alphanumeric(c)) append_lower(normalised, c);
  });
  for (auto entry : kSensitiveSubstrings) {
    if (normalised.find(entry) != std::string::npos) return true;
  }
  return false;
}

bool contains_sensitive_word(std::string_view key) {
  bool found = false;
  std::string word;
  UChar32 previous = -1;
  auto finish_word = [&] {
    for (auto entry : kSensitiveWords) {
      if (word == entry) found = true;
    }
    word.clear();
  };
  for_each_code_point(key, [&](UChar32 c) {
    bool alnum = c >= 0 && is_alphanumeric(c);
    if (!alnum) {
      if (!word.empty()) finish_word();
      previous = -1;
      return;
    }
    // camelCase and digit1Upper start a new word at the upper-case letter.
    if (!word.empty() && previous >= 0 && is_upper(c) && (is_lower(previous) || is_numeric(previous))) finish_word();
    append_lower(word, c);
    previous = c;
  });
  if (!word.empty()) finish_word();
  return found;
}

bool in_field_list(std::string_view key, const std::vector<std::string>& fields) {
  for (const auto& field : fields) {
    if (base::ascii_iequals(key, field)) return true;
  }
  return false;
}

template <typename Match>
void redact_json(nlohmann::json& value, const Match& match) {
  if (value.is_array()) {
    for (auto& element : value) redact_json(element, match);
  } else if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (match(std::string_view(it.key()))) {
        it.value() = std::string(kRedactedText);
      } else {
        redact_json(it.value(), match);
      }
    }
  }
}

template <typename Match>
void redact_rows(const std::vector<std::string>& columns, std::vector<std::vector<std::string>>& rows,
                 const Match& match) {
  std::vector<std::size_t> hits;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (match(std::string_view(columns[i]))) hits.push_back(i);
  }
  if (hits.empty()) return;
  for (auto& row : rows) {
    for (auto index : hits) {
      if (index < row.size()) row[index] = std::string(kRedactedText);
    }
  }
}

struct RuleTable {
  std::shared_mutex mu;
  std::vector<config::RedactionRule> rules;
};

RuleTable& rule_table() {
  static RuleTable table;
  return table;
}

}  // namespace redact_detail

bool pipeline_is_sensitive_key(std::string_view key) {
  return redact_detail::contains_sensitive_substring(key) || redact_detail::contains_sensitive_word(key);
}

void pipeline_redact_json_sensitive(nlohmann::json& value) {
  redact_detail::redact_json(value, [](std::string_view key) { return pipeline_is_sensitive_key(key); });
}

void pipeline_redact_json_fields(nlohmann::json& value, const std::vector<std::string>& fields) {
  if (fields.empty()) return;
  redact_detail::redact_json(value, [&](std::string_view key) { return redact_detail::in_field_list(key, fields); });
}

void pipeline_redact_rows_sensitive(const std::vector<std::string>& columns,
                                    std::vector<std::vector<std::string>>& rows) {
  redact_detail::redact_rows(columns, rows, [](std::string_view column) { return pipeline_is_sensitive_key(column); });
}

void pipeline_redact_rows_fields(const std::vector<std::string>& columns, std::vector<std::vector<std::string>>& rows,
                                 const std::vector<std::string>& fields) {
  if (fields.empty()) return;
  redact_detail::redact_rows(columns, rows, [&](std::string_view column) {
    // A qualified column (table.column) is matched by its last part.
    auto dot = column.rfind('.');
    auto name = dot == std::string_view::npos ? column : column.substr(dot + 1);
    return redact_detail::in_field_list(name, fields);
  });
}

void pipeline_set_redaction_rules(std::vector<config::RedactionRule> rules) {
  auto& table = redact_detail::rule_table();
  std::unique_lock lock(table.mu);
  table.rules.swap(rules);
  // The previous rules are freed after the lock is released, with `rules`.
  lock.unlock();
}

std::vector<std::string> pipeline_redaction_fields_for(std::string_view model, std::string_view source) {
  auto& table = redact_detail::rule_table();
  std::vector<std::string> fields;
  std::shared_lock lock(table.mu);
  for (const auto& rule : table.rules) {
    // A rule for model "*" applies to every model.
    if (rule.model != "*" && !base::ascii_iequals(rule.model, model)) continue;
    if (rule.source != "*" && !base::ascii_iequals(rule.source, source)) continue;
    for (const auto& field : rule.fields) fields.push_back(base::ascii_lower(field));
  }
  return fields;
}

}  // namespace quorvyn::log
