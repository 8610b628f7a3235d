#include <gtest/gtest.h>

#include "parser_test_util.h"

namespace quorvyn::sql {
namespace {

using testing::tokens_debug;

struct TokenCase {
  const char* text;
  const char* expected;
};

TEST(SqlTokenize, ProducesTokensAsTheirDebugText) {
  const TokenCase cases[] = {
      {"x=-1", "Word(\"x\"), Op(Eq), Int(-1)"},
      {"x-1", "Word(\"x\"), Sym('-'), Int(1)"},
      {"(x)-1", "Sym('('), Word(\"x\"), Sym(')'), Sym('-'), Int(1)"},
      {"(-1 ,-2", "Sym('('), Int(-1), Sym(','), Int(-2)"},
      {"- 1", "Sym('-'), Int(1)"},
      {"$1-1", "Numbered(1), Sym('-'), Int(1)"},
      {":n-1", "Named(\"n\"), Sym('-'), Int(1)"},
      {"'it''s'", "Str(\"it's\")"},
      {"''", "Str(\"\")"},
      {"'a\nb\\c'", "Str(\"a\\nb\\\\c\")"},
      {"a->>'k'", "Word(\"a\"), JsonOp(GetText), Str(\"k\")"},
      {"a #> '{x,y}'", "Word(\"a\"), JsonOp(Path), Str(\"{x,y}\")"},
      {"-> #>> @> <@ &&", "JsonOp(Get), JsonOp(PathText), JsonOp(Contains), JsonOp(ContainedBy), JsonOp(Overlap)"},
      {"9223372036854775807", "Int(9223372036854775807)"},
      {"9223372036854775808", "Num(Decimal(9223372036854775808, 0))"},
      {"=-9223372036854775808", "Op(Eq), Int(-9223372036854775808)"},
      {"1.50", "Num(Decimal(150, 2))"},
      {"1e3", "Num(Double(1000.0))"},
      {"-0e0", "Num(Double(0.0))"},
      {"1.5e-5", "Num(Double(1.5e-5))"},
      {"1. 1e .5 12abc", "Int(1), Sym('.'), Int(1), Word(\"e\"), Sym('.'), Int(5), Int(12), Word(\"abc\")"},
      {"a::int", "Word(\"a\"), Sym(':'), Word(\"int\")"},
      {"a:b", "Word(\"a\"), Named(\"b\")"},
      {"<> != == <= >= < > ~ ~*",
       "Op(Neq), Op(Neq), Op(Eq), Op(Eq), Op(Lte), Op(Gte), Op(Lt), Op(Gt), Op(Regex), Op(RegexCi)"},
      {"-- note", "Sym('-'), Sym('-'), Word(\"note\")"},
      {"a || b", "Word(\"a\"), Concat, Word(\"b\")"},
      {"? $2 :id", "Placeholder, Numbered(2), Named(\"id\")"},
      {"+5 ; * / [ ]", "Sym('+'), Int(5), Sym(';'), Sym('*'), Sym('/'), Sym('['), Sym(']')"},
      {"SeLeCt price", "Word(\"SeLeCt\"), Word(\"price\")"},
      {"\"my col\"", "Word(\"my col\")"},
      {"\"a\"\"b\"", "Word(\"a\\\"b\")"},
      {"", ""},
      {" \t\n\u3000\u00a0", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(tokens_debug(c.text), c.expected) << c.text;
}

TEST(SqlTokenize, RefusesWithItsMessages) {
  const TokenCase cases[] = {
      {"'abc''", "unterminated string literal"},
      {"'abc", "unterminated string literal"},
      {"$0", "numbered parameters start at `$1`; there is no `$0`"},
      {"$", "`$` begins a numbered parameter and must be followed by digits, as `$1`"},
      {"$99999999999999999999", "`$99999999999999999999` is not a usable parameter number"},
      {"1e999", "invalid number `1e999`"},
      {"a : b", "expected `::` (a cast); a lone `:` is not an operator"},
      {"!~", "expected `!=`"},
      {"a | b", "expected `||` (string concatenation); this dialect has no single-pipe operator"},
      {"%s",
       "`%` placeholders (`%s`, `%(name)s`) are a client-side driver convention and are not bound by this server: "
       "send `?` or `$1` and pass the values as parameters"},
      {"&", "unexpected character `&`"},
      {"@", "unexpected character `@`"},
      {"#", "unexpected character `#`"},
      {"{", "unexpected character `{`"},
      {"é", "unexpected character `é`"},
      {"\"open", "unterminated quoted identifier"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tokens_debug(c.text), std::string("ERR: syntax error: ") + c.expected) << c.text;
}

TEST(SqlTokenize, ErrorsAreInvalidRequests) {
  auto r = sql_tokenize("'open");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind(), base::EngineError::Kind::InvalidRequest);
}

}  // namespace
}  // namespace quorvyn::sql
