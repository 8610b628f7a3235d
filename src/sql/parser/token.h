// The SQL tokenizer: one left-to-right pass over the text that yields words,
// numbers, strings, symbols, operators and placeholders. It knows no
// keywords (every identifier is a Word, compared by the parsers ASCII
// case-insensitively) and no comments. Tokens carry no position; messages
// quote a token by its debug text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "sql/ast/operators.h"
#include "sql/types/sql_value.h"

namespace quorvyn::sql {

enum class JsonOpKind : std::uint8_t { Get, GetText, Path, PathText, Contains, ContainedBy, Overlap };

struct SqlToken {
  enum class Kind : std::uint8_t { Word, Int, Num, Str, Sym, Op, Concat, Placeholder, Numbered, JsonOp, Named };

  Kind kind = Kind::Word;
  std::string text;            // Word, Str, Named
  bool quoted = false;         // Word written as a double-quoted identifier: never a keyword
  std::int64_t int_value = 0;  // Int
  std::uint64_t number = 0;    // Numbered
  SqlValue num;                // Num: a Double or a Decimal
  char sym = 0;                // Sym; ':' stands for the cast operator `::`
  CompareOp op = CompareOp::Eq;
  JsonOpKind json_op = JsonOpKind::Get;

  bool is_sym(char c) const { return kind == Kind::Sym && sym == c; }
  bool operator==(const SqlToken&) const = default;

  static SqlToken word(std::string t, bool quoted = false) {
    SqlToken k;
    k.kind = Kind::Word;
    k.text = std::move(t);
    k.quoted = quoted;
    return k;
  }
  static SqlToken integer(std::int64_t v) {
    SqlToken k;
    k.kind = Kind::Int;
    k.int_value = v;
    return k;
  }
  static SqlToken symbol(char c) {
    SqlToken k;
    k.kind = Kind::Sym;
    k.sym = c;
    return k;
  }
};

// Splits `text` into tokens, or fails with "syntax error: ..." (InvalidRequest).
base::Result<std::vector<SqlToken>> sql_tokenize(std::string_view text);

// Debug text of a token: Word("price"), Int(-5), Num(Decimal(125, 2)), Sym(')'), Op(Gte) ...
std::string sql_token_debug(const SqlToken& t);
// The optional-token form used for "the next token": None or Some(...).
std::string sql_token_opt_debug(const SqlToken* t);
// Debug text of a quoted string and of a quoted character.
std::string sql_debug_quote(std::string_view s);
std::string_view json_op_kind_name(JsonOpKind k);

// Unicode White_Space.
bool sql_is_white_space(char32_t c);
// UTF-8 to code points; an invalid sequence gives U+FFFD.
std::u32string sql_decode_utf8(std::string_view text);
void sql_append_utf8(char32_t c, std::string& out);

}  // namespace quorvyn::sql
