// The light SQL scanner of the query-result cache: one linear pass over the
// text, no parse. It only needs to know which table a statement names and
// whether anything in it could make the answer differ between runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvyn::core {

struct SqlToken {
  enum class Kind : std::uint8_t { Word, Symbol, StringLiteral, Quoted };
  Kind kind = Kind::Symbol;
  std::string text;  // Word: the run; Symbol: the character; otherwise empty

  bool operator==(const SqlToken&) const = default;
};

std::vector<SqlToken> query_cache_lex_sql(std::string_view sql);

// The Word after the first Word equal to `keyword` (ASCII case ignored), after
// an optional IF [NOT] EXISTS, lower-cased.
std::optional<std::string> query_cache_name_after_keyword(const std::vector<SqlToken>& tokens,
                                                          std::string_view keyword);

// The index of that Word.
std::optional<std::size_t> query_cache_name_index_after_keyword(const std::vector<SqlToken>& tokens,
                                                                std::string_view keyword);

bool query_cache_word_is(const SqlToken& token, std::string_view word);

}  // namespace quorvyn::core
