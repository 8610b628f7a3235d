// SqlParser: the parser state over one token list (cursor, the caller's
// positional and named parameter values, placeholder bookkeeping) and the
// cursor operations every grammar rule is written with. Placeholders are
// bound while parsing, so the trees that leave the parser hold values only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "sql/parser/token.h"
#include "sql/types/sql_value.h"

namespace quorvyn::sql {

using SqlNamedParams = std::map<std::string, SqlValue, std::less<>>;

// Deepest expression the parser builds, in nested nodes or nested brackets.
// Keeps every stored tree readable and crafted text from exhausting the stack.
inline constexpr std::size_t kSqlMaxExprDepth = 64;

class SqlParser {
 public:
  explicit SqlParser(std::vector<SqlToken> tokens, std::vector<SqlValue> positional = {}, SqlNamedParams named = {});

  // ---- cursor ----
  std::size_t cursor() const { return cursor_; }
  // Only the column-type reader moves back, to re-read a word as a user type.
  void set_cursor(std::size_t c) { cursor_ = c; }
  bool at_end() const { return cursor_ >= tokens_.size(); }
  // The token `ahead` places past the cursor, or null past the end.
  const SqlToken* peek(std::size_t ahead = 0) const {
    return cursor_ + ahead < tokens_.size() ? &tokens_[cursor_ + ahead] : nullptr;
  }
  std::optional<SqlToken> next_token();
  void advance() {
    if (cursor_ < tokens_.size()) ++cursor_;
  }
  const std::vector<SqlToken>& tokens() const { return tokens_; }
  // Removes `count` tokens starting at `from` (past the cursor); SELECT ... INTO
  // takes its clause out so that a plain SELECT remains.
  void erase_tokens(std::size_t from, std::size_t count);
  // Puts `t` in place of the token at `at` (past the cursor); an EXISTS
  // subquery swaps the literal select list it is about to drop for `*`.
  void replace_token(std::size_t at, SqlToken t) {
    if (at < tokens_.size()) tokens_[at] = std::move(t);
  }

  bool peek_keyword(std::string_view kw) const;
  bool peek_keyword_after(std::string_view kw) const;
  bool peek_symbol(char c) const;
  base::Status expect_keyword(std::string_view kw);
  base::Status expect_symbol(char c);
  base::Result<std::string> expect_identifier();
  base::Result<std::string> parse_dotted_name();
  base::Result<std::string> parse_dotted_name_lenient();
  base::Result<std::int64_t> parse_signed_whole_number(std::string_view what);
  bool at_value_start() const;

  // "None" or "Some(<debug>)" for the token at the cursor.
  std::string next_debug() const { return sql_token_opt_debug(peek()); }

  static base::EngineError syntax_error(std::string_view msg);

  // ---- placeholders ----
  base::Result<SqlValue> bind_question();
  base::Result<SqlValue> bind_numbered(std::uint64_t n);
  base::Result<SqlValue> bind_named(const std::string& name);
  // End-of-parse check of the statement and script entries.
  base::Status check_placeholders(std::size_t positional_count) const;
  std::size_t positional_count() const { return positional_.size(); }
  // How many `?` have taken a value so far. A reader that tries one reading and
  // falls back to another restores it with the cursor, so the re-read `?`
  // take the same values again.
  std::size_t questions_read() const { return questions_read_; }
  void rewind_questions(std::size_t n) { questions_read_ = n; }
  // A stand-alone expression takes no parameters at all.
  void refuse_placeholders() { refuse_placeholders_ = true; }

  // ---- nesting guard ----
  // Entered around every recursive descent; fails once nesting exceeds the bound.
  base::Status enter_nesting();
  void leave_nesting() { --nesting_; }

 private:
  std::vector<SqlToken> tokens_;
  std::size_t cursor_ = 0;
  std::vector<SqlValue> positional_;
  SqlNamedParams named_;
  std::size_t questions_read_ = 0;
  std::uint64_t highest_numbered_ = 0;
  std::set<std::string> names_bound_;
  bool refuse_placeholders_ = false;
  std::size_t nesting_ = 0;
};

// RAII form of the nesting guard.
class SqlNestingScope {
 public:
  explicit SqlNestingScope(SqlParser& p) : p_(p), status_(p.enter_nesting()) {}
  ~SqlNestingScope() {
    if (status_) p_.leave_nesting();
  }
  SqlNestingScope(const SqlNestingScope&) = delete;
  SqlNestingScope& operator=(const SqlNestingScope&) = delete;
  const base::Status& status() const { return status_; }

 private:
  SqlParser& p_;
  base::Status status_;
};

// True when `t` is an unquoted Word equal to `kw` ASCII case-insensitively.
bool sql_token_is_keyword(const SqlToken* t, std::string_view kw);

}  // namespace quorvyn::sql
