#include "sql/parser/statement/select/clauses.h"

#include <charconv>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "base/ascii_text.h"
#include "sql/types/sql_value.h"

namespace quorvyn::sql {
namespace clauses_detail {

base::EngineError refuse(std::string_view msg) { return SqlParser::syntax_error(msg); }

bool is_whole_number(const SqlToken* t) { return t != nullptr && t->kind == SqlToken::Kind::Int && t->int_value >= 0; }

// A number token's display text read as a decimal floating-point number; -1
// (outside every accepted range) when it does not read as one.
double number_token_value(const SqlToken& t) {
  const std::string text = sql_value_display(t.num);
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return -1;
  return v;
}

}  // namespace clauses_detail

base::Result<std::uint64_t> sql_parse_fetch_first(SqlParser& p) {
  using clauses_detail::refuse;
  if (auto st = p.expect_keyword("fetch"); !st) return base::fail(st.error());
  if (!p.peek_keyword("first") && !p.peek_keyword("next")) {
    return base::fail(refuse("FETCH is written `FETCH FIRST <n> ROWS ONLY`"));
  }
  p.advance();
  std::uint64_t count = 1;
  const SqlToken* t = p.peek();
  if (clauses_detail::is_whole_number(t)) {
    count = static_cast<std::uint64_t>(t->int_value);
    p.advance();
  } else if (t == nullptr || t->kind != SqlToken::Kind::Word) {
    return base::fail(refuse(fmt::format("expected a non-negative FETCH FIRST count, got {}", p.next_debug())));
  }
  if (!p.peek_keyword("row") && !p.peek_keyword("rows")) {
    return base::fail(refuse("FETCH FIRST <n> is followed by ROWS ONLY"));
  }
  p.advance();
  if (p.peek_keyword("with")) {
    return base::fail(
        refuse("FETCH FIRST ... WITH TIES is not supported: it returns the rows past the count that tie on the sort "
               "key, and this engine cuts at exactly the count"));
  }
  if (auto st = p.expect_keyword("only"); !st) return base::fail(st.error());
  return count;
}

base::Result<bool> sql_parse_for_update(SqlParser& p) {
  using clauses_detail::refuse;
  if (!p.peek_keyword("for")) return false;
  p.advance();
  if (p.peek_keyword("no")) {
    return base::fail(
        refuse("`FOR NO KEY UPDATE` is not supported: this engine has one row-lock mode. Use `FOR UPDATE`, which is "
               "stronger"));
  }
  if (p.peek_keyword("key")) {
    return base::fail(
        refuse("`FOR KEY SHARE` is not supported: this engine has one row-lock mode, the exclusive one. Use `FOR "
               "UPDATE`, or drop the clause"));
  }
  if (p.peek_keyword("share")) {
    return base::fail(
        refuse("`FOR SHARE` is not supported: this engine has one row-lock mode, the exclusive one. Use `FOR "
               "UPDATE`, which is stronger, or drop the clause"));
  }
  if (auto st = p.expect_keyword("update"); !st) return base::fail(st.error());
  if (p.peek_keyword("skip")) {
    return base::fail(
        refuse("`SKIP LOCKED` is not supported: it changes which rows the statement returns, so accepting and "
               "ignoring it would answer with rows the caller asked to be skipped. Plain `FOR UPDATE` refuses "
               "immediately when a row is already locked"));
  }
  if (p.peek_keyword("of")) {
    return base::fail(
        refuse("`FOR UPDATE OF <table>` is not supported: a locking SELECT here reads exactly one table, so there is "
               "no second table to restrict the lock to"));
  }
  if (p.peek_keyword("nowait")) p.advance();
  return true;
}

base::Result<TableSample> sql_parse_tablesample(SqlParser& p) {
  using clauses_detail::refuse;
  if (auto st = p.expect_keyword("tablesample"); !st) return base::fail(st.error());
  TableSample sample;
  if (!p.peek_keyword("bernoulli") && !p.peek_keyword("system")) {
    return base::fail(refuse(fmt::format("TABLESAMPLE takes BERNOULLI or SYSTEM, got {}", p.next_debug())));
  }
  sample.method = base::ascii_upper(p.peek()->text);
  p.advance();
  if (auto st = p.expect_symbol('('); !st) return base::fail(st.error());
  const SqlToken* t = p.peek();
  double percent = 0;
  if (clauses_detail::is_whole_number(t)) {
    percent = static_cast<double>(t->int_value);
  } else if (t != nullptr && t->kind == SqlToken::Kind::Num && !sql_value_display(t->num).starts_with('-')) {
    percent = clauses_detail::number_token_value(*t);
  } else {
    // A negative number is a minus sign and a number, not a percentage.
    return base::fail(refuse(fmt::format("TABLESAMPLE takes a percentage, got {}", p.next_debug())));
  }
  p.advance();
  if (!(percent >= 0 && percent <= 100)) return base::fail(refuse("a TABLESAMPLE percentage is from 0 to 100"));
  if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
  if (p.peek_keyword("repeatable")) {
    p.advance();
    if (auto st = p.expect_symbol('('); !st) return base::fail(st.error());
    const SqlToken* s = p.peek();
    if (!clauses_detail::is_whole_number(s)) {
      return base::fail(refuse(fmt::format("REPEATABLE takes a whole-number seed, got {}", p.next_debug())));
    }
    sample.seed = static_cast<std::uint64_t>(s->int_value);
    p.advance();
    if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
  }
  // std::round takes halves away from zero; the accepted range keeps the
  // result within 0..100000.
  sample.per_100k = static_cast<std::uint32_t>(std::round(percent * 1000.0));
  return sample;
}

}  // namespace quorvyn::sql
