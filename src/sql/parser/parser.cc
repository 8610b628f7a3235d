#include "sql/parser/parser.h"
#include "base/ascii_text.h"

#include <algorithm>

#include <fmt/format.h>

namespace quorvyn::sql {

bool sql_token_is_keyword(const SqlToken* t, std::string_view kw) {
  return t != nullptr && t->kind == SqlToken::Kind::Word && !t->quoted && base::ascii_iequals(t->text, kw);
}

SqlParser::SqlParser(std::vector<SqlToken> tokens, std::vector<SqlValue> positional, SqlNamedParams named)
    : tokens_(std::move(tokens)), positional_(std::move(positional)), named_(std::move(named)) {}

base::EngineError SqlParser::syntax_error(std::string_view msg) {
  return base::EngineError::invalid_request(fmt::format("syntax error: {}", msg));
}

std::optional<SqlToken> SqlParser::next_token() {
  if (cursor_ >= tokens_.size()) return std::nullopt;
  return tokens_[cursor_++];
}

void SqlParser::erase_tokens(std::size_t from, std::size_t count) {
  if (from >= tokens_.size()) return;
  count = std::min(count, tokens_.size() - from);
  tokens_.erase(tokens_.begin() + static_cast<std::ptrdiff_t>(from),
                tokens_.begin() + static_cast<std::ptrdiff_t>(from + count));
}

bool SqlParser::peek_keyword(std::string_view kw) const { return sql_token_is_keyword(peek(), kw); }
bool SqlParser::peek_keyword_after(std::string_view kw) const { return sql_token_is_keyword(peek(1), kw); }
bool SqlParser::peek_symbol(char c) const { return peek() != nullptr && peek()->is_sym(c); }

base::Status SqlParser::expect_keyword(std::string_view kw) {
  auto t = next_token();
  if (t && sql_token_is_keyword(&*t, kw)) return {};
  return base::fail(syntax_error(fmt::format("expected `{}`, got {}", kw, sql_token_opt_debug(t ? &*t : nullptr))));
}

base::Status SqlParser::expect_symbol(char c) {
  auto t = next_token();
  if (t && t->is_sym(c)) return {};
  return base::fail(syntax_error(fmt::format("expected `{}`, got {}", c, sql_token_opt_debug(t ? &*t : nullptr))));
}

base::Result<std::string> SqlParser::expect_identifier() {
  auto t = next_token();
  if (t && t->kind == SqlToken::Kind::Word) return std::move(t->text);
  return base::fail(syntax_error(fmt::format("expected identifier, got {}", sql_token_opt_debug(t ? &*t : nullptr))));
}

base::Result<std::string> SqlParser::parse_dotted_name() {
  auto first = expect_identifier();
  if (!first) return first;
  if (!peek_symbol('.')) return first;
  advance();
  auto second = expect_identifier();
  if (!second) return second;
  return *first + "." + *second;
}

base::Result<std::string> SqlParser::parse_dotted_name_lenient() {
  auto first = expect_identifier();
  if (!first) return first;
  if (!peek_symbol('.') || peek(1) == nullptr || peek(1)->kind != SqlToken::Kind::Word) return first;
  advance();
  auto second = expect_identifier();
  if (!second) return second;
  return *first + "." + *second;
}

base::Result<std::int64_t> SqlParser::parse_signed_whole_number(std::string_view what) {
  const bool minus = peek_symbol('-');
  if (minus) advance();
  auto t = next_token();
  if (!t || t->kind != SqlToken::Kind::Int) {
    return base::fail(
        syntax_error(fmt::format("{} takes a whole number, got {}", what, sql_token_opt_debug(t ? &*t : nullptr))));
  }
  if (!minus) return t->int_value;
  if (t->int_value == INT64_MIN) {
    return base::fail(syntax_error(fmt::format("`-{}` is out of range for INT", t->int_value)));
  }
  return -t->int_value;
}

bool SqlParser::at_value_start() const {
  const SqlToken* t = peek();
  if (t == nullptr) return false;
  switch (t->kind) {
    case SqlToken::Kind::Int:
    case SqlToken::Kind::Num:
    case SqlToken::Kind::Str:
    case SqlToken::Kind::Placeholder:
    case SqlToken::Kind::Numbered:
    case SqlToken::Kind::Named:
      return true;
    case SqlToken::Kind::Word:
      return peek_keyword("null") || peek_keyword("true") || peek_keyword("false");
    default:
      return false;
  }
}

namespace parser_detail {
constexpr std::string_view kMixedPositional =
    "a statement uses either `?` or `$n` placeholders, not both: the two are bound differently (`?` by position in "
    "the text, `$n` by the number written), so mixing them makes which value goes where depend on the reader";
}  // namespace parser_detail

base::Result<SqlValue> SqlParser::bind_question() {
  if (refuse_placeholders_) {
    return base::fail(syntax_error(
        "`?` has no value: a stand-alone expression takes no parameters, so write the value into the expression"));
  }
  if (highest_numbered_ > 0) return base::fail(syntax_error(parser_detail::kMixedPositional));
  const std::size_t k = questions_read_++;
  return k < positional_.size() ? positional_[k] : SqlValue::null();
}

base::Result<SqlValue> SqlParser::bind_numbered(std::uint64_t n) {
  if (questions_read_ > 0) return base::fail(syntax_error(parser_detail::kMixedPositional));
  highest_numbered_ = std::max(highest_numbered_, n);
  if (n > positional_.size()) {
    return base::fail(
        syntax_error(fmt::format("`${}` has no value: {} parameter(s) were provided", n, positional_.size())));
  }
  return positional_[n - 1];
}

base::Result<SqlValue> SqlParser::bind_named(const std::string& name) {
  auto it = named_.find(name);
  if (it == named_.end()) {
    return base::fail(syntax_error(fmt::format(
        "`:{}` has no value: named parameters are sent as one JSON object whose keys are the names", name)));
  }
  names_bound_.insert(name);
  return it->second;
}

base::Status SqlParser::check_placeholders(std::size_t count) const {
  if (!names_bound_.empty() && (questions_read_ > 0 || highest_numbered_ > 0)) {
    return base::fail(syntax_error("a statement uses `:name` placeholders or positional ones (`?`, `$n`), not both"));
  }
  for (const auto& [name, value] : named_) {
    if (!names_bound_.contains(name)) {
      return base::fail(
          syntax_error(fmt::format("parameter `{0}` was provided but the statement has no `:{0}`", name)));
    }
  }
  const bool numbered = highest_numbered_ > 0;
  const std::uint64_t used = numbered ? highest_numbered_ : questions_read_;
  if (used != count) {
    return base::fail(syntax_error(fmt::format("statement uses {} {} placeholder(s) but {} parameter(s) were provided",
                                               used, numbered ? "$n" : "`?`", count)));
  }
  return {};
}

base::Status SqlParser::enter_nesting() {
  if (nesting_ >= kSqlMaxExprDepth) {
    return base::fail(syntax_error(
        fmt::format("expression is nested too deeply: at most {} levels of nesting are supported", kSqlMaxExprDepth)));
  }
  ++nesting_;
  return {};
}

}  // namespace quorvyn::sql
