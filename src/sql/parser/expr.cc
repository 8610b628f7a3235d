#include "sql/parser/expr.h"

#include <charconv>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/ascii_text.h"
#include "sql/ast/walk.h"
#include "sql/parser/calls.h"
#include "sql/parser/case_cast_forms.h"
#include "sql/parser/interval_text.h"
#include "sql/parser/value_types.h"
#include "sql/parser/volatile.h"

namespace quorvyn::sql {
namespace expr_detail {

using base::fail;
using Kind = SqlToken::Kind;

base::EngineError syntax(std::string_view msg) { return SqlParser::syntax_error(msg); }

bool is_word(const SqlToken* t) { return t != nullptr && t->kind == Kind::Word; }
bool is_unquoted_word(const SqlToken* t) { return is_word(t) && !t->quoted; }

// A blob literal X'0aff': the word X immediately before a string.
bool at_blob_literal(const SqlParser& p) {
  const SqlToken* t = p.peek();
  return is_unquoted_word(t) && (t->text == "X" || t->text == "x") && p.peek(1) != nullptr &&
         p.peek(1)->kind == Kind::Str;
}

base::Result<SqlValue> blob_literal(std::string_view hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  SqlBytes bytes;
  bool ok = hex.size() % 2 == 0;
  for (std::size_t i = 0; ok && i < hex.size(); i += 2) {
    const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
    ok = hi >= 0 && lo >= 0;
    if (ok) bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  if (!ok) {
    return base::fail(
        syntax(fmt::format("X'{}' is not a blob literal: write two hex digits per byte, as X'0aff'", hex)));
  }
  return SqlValue::from_blob(std::move(bytes));
}

// One element of an ARRAY literal as JSON. Nested ARRAY literals stay arrays.
base::Result<nlohmann::json> array_literal(SqlParser& p);

base::Result<nlohmann::json> array_element(SqlParser& p) {
  if (p.peek_keyword("array") && p.peek(1) != nullptr && p.peek(1)->is_sym('[')) return array_literal(p);
  auto v = parse_value(p);
  if (!v) return base::fail(v.error());
  switch (v->kind()) {
    case SqlValueKind::Int:
      return nlohmann::json(v->as_int());
    case SqlValueKind::Double:
      return nlohmann::json(v->as_double());
    case SqlValueKind::Text:
      return nlohmann::json(v->as_text());
    case SqlValueKind::Bool:
      return nlohmann::json(v->as_bool());
    case SqlValueKind::Null:
      return nlohmann::json(nullptr);
    default:
      return nlohmann::json(sql_value_display(*v));
  }
}

base::Result<nlohmann::json> array_literal(SqlParser& p) {
  SqlNestingScope scope(p);
  if (!scope.status()) return base::fail(scope.status().error());
  p.advance();  // ARRAY
  p.advance();  // [
  nlohmann::json arr = nlohmann::json::array();
  if (p.peek_symbol(']')) {
    p.advance();
    return arr;
  }
  while (true) {
    auto e = array_element(p);
    if (!e) return base::fail(e.error());
    arr.push_back(std::move(*e));
    if (!p.peek_symbol(',')) break;
    p.advance();
  }
  if (auto st = p.expect_symbol(']'); !st) return base::fail(st.error());
  return arr;
}

std::string_view pairs_message_fmt() {
  return "INTERVAL '{}' is not a list of <number> <unit> pairs, such as '1 day' or '2 months 3 days'";
}

std::optional<std::int64_t> whole_amount(std::string_view s) {
  std::string_view digits = s;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::string_view text = (!s.empty() && s[0] == '+') ? s.substr(1) : s;
  std::int64_t v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

base::Result<SqlValue> negate_literal(SqlValue v) {
  switch (v.kind()) {
    case SqlValueKind::Int:
      if (v.as_int() == INT64_MIN) return base::fail(syntax(fmt::format("`-{}` is out of range for INT", v.as_int())));
      return SqlValue::from_int(-v.as_int());
    case SqlValueKind::Double:
      return SqlValue::from_finite_double(-v.as_double());
    case SqlValueKind::Decimal:
      return SqlValue::from_decimal(-v.as_decimal().mantissa, v.as_decimal().scale);
    default:
      return v;
  }
}

base::Result<RowExpr> json_path_call(SqlParser& p, RowExpr left, ScalarFunc func) {
  const SqlToken* t = p.peek();
  if (t == nullptr || t->kind != Kind::Str) {
    return base::fail(syntax("#> and #>> take a path written as a string, such as '{a,b,0}'"));
  }
  const std::string path = t->text;
  p.advance();
  if (path.size() < 2 || path.front() != '{' || path.back() != '}') {
    return base::fail(syntax(fmt::format("`{}` is not a path such as '{{a,b,0}}'", path)));
  }
  std::vector<RowExpr> args;
  args.push_back(std::move(left));
  std::string_view inner = std::string_view(path).substr(1, path.size() - 2);
  std::size_t start = 0;
  while (start <= inner.size()) {
    std::size_t comma = inner.find(',', start);
    if (comma == std::string_view::npos) comma = inner.size();
    std::string_view piece = inner.substr(start, comma - start);
    while (!piece.empty() &&
           (piece.front() == ' ' || piece.front() == '\t' || piece.front() == '\n' || piece.front() == '\r')) {
      piece.remove_prefix(1);
    }
    while (!piece.empty() &&
           (piece.back() == ' ' || piece.back() == '\t' || piece.back() == '\n' || piece.back() == '\r')) {
      piece.remove_suffix(1);
    }
    if (!piece.empty()) args.push_back(RowExpr::value(SqlValue::from_text(std::string(piece))));
    start = comma + 1;
  }
  return RowExpr::call(func, std::move(args));
}

}  // namespace expr_detail

base::Result<RowExpr> sql_expr_check_depth(RowExpr e) {
  if (sql_expr_depth(e, kSqlMaxExprDepth) > kSqlMaxExprDepth) {
    return base::fail(SqlParser::syntax_error(
        fmt::format("expression is nested too deeply: at most {} levels of nesting are supported", kSqlMaxExprDepth)));
  }
  return e;
}

std::optional<std::string> interval_unit_name(std::string_view word) {
  std::string unit = base::ascii_lower(word);
  if (!unit.empty() && unit.back() == 's') unit.pop_back();
  static constexpr std::string_view kUnits[] = {"year", "quarter", "month",  "week",        "day",
                                                "hour", "minute",  "second", "millisecond", "microsecond"};
  for (auto u : kUnits) {
    if (u == unit) return unit;
  }
  return std::nullopt;
}

base::Result<SqlValue> parse_value(SqlParser& p) {
  using namespace expr_detail;  // NOLINT: helpers of this file
  const SqlToken* t = p.peek();
  if (t == nullptr) return base::fail(syntax("expected a value, got None"));
  switch (t->kind) {
    case Kind::Int: {
      auto v = SqlValue::from_int(t->int_value);
      p.advance();
      return v;
    }
    case Kind::Num: {
      auto v = t->num;
      p.advance();
      return v;
    }
    case Kind::Str: {
      auto v = SqlValue::from_text(t->text);
      p.advance();
      return v;
    }
    case Kind::Placeholder:
      p.advance();
      return p.bind_question();
    case Kind::Numbered: {
      const auto n = t->number;
      p.advance();
      return p.bind_numbered(n);
    }
    case Kind::Named: {
      const std::string name = t->text;
      p.advance();
      return p.bind_named(name);
    }
    case Kind::Word:
      break;
    default:
      return base::fail(syntax(fmt::format("expected a value, got {}", p.next_debug())));
  }
  if (!t->quoted) {
    if (p.peek_keyword("null")) return p.advance(), SqlValue::null();
    if (p.peek_keyword("true")) return p.advance(), SqlValue::from_bool(true);
    if (p.peek_keyword("false")) return p.advance(), SqlValue::from_bool(false);
    const bool call_follows = p.peek(1) != nullptr && p.peek(1)->is_sym('(');
    if (p.peek_keyword("array") && p.peek(1) != nullptr && p.peek(1)->is_sym('[')) {
      auto arr = array_literal(p);
      if (!arr) return base::fail(arr.error());
      return SqlValue::from_json_text(arr->dump());
    }
    if (p.peek_keyword("interval") && p.peek(1) != nullptr && p.peek(1)->kind == Kind::Str) {
      const std::string text = p.peek(1)->text;
      p.advance();
      p.advance();
      auto iv = sql_interval_parse(text);
      if (!iv) return base::fail(syntax(fmt::vformat(pairs_message_fmt(), fmt::make_format_args(text))));
      return SqlValue::from_text(sql_interval_format(*iv));
    }
    if (at_blob_literal(p)) {
      const std::string hex = p.peek(1)->text;
      p.advance();
      p.advance();
      return blob_literal(hex);
    }
    if (is_volatile_keyword(t->text) || (call_follows && is_volatile_call_name(t->text))) {
      return base::fail(refuse_volatile_call(t->text));
    }
    if (call_follows && is_sequence_function(t->text)) return base::fail(refuse_sequence_call(t->text));
  }
  return base::fail(syntax(fmt::format("expected a value, got identifier `{}`", t->text)));
}

base::Result<RowExpr> parse_interval_step(SqlParser& p, RowExpr left, bool minus) {
  using namespace expr_detail;  // NOLINT: helpers of this file
  if (auto st = p.expect_keyword("interval"); !st) return base::fail(st.error());
  auto tok = p.next_token();
  if (!tok || tok->kind != Kind::Str) {
    return base::fail(syntax(
        fmt::format("INTERVAL is written INTERVAL '<n> <unit>', got {}", sql_token_opt_debug(tok ? &*tok : nullptr))));
  }
  const std::string text = tok->text;
  auto words = sql_split_white_space(text);
  if (words.size() == 1 && is_unquoted_word(p.peek()) && interval_unit_name(p.peek()->text)) {
    words.push_back(p.peek()->text);
    p.advance();
  }
  if (words.empty() || words.size() % 2 != 0) {
    return base::fail(syntax(fmt::vformat(pairs_message_fmt(), fmt::make_format_args(text))));
  }
  RowExpr result = std::move(left);
  for (std::size_t i = 0; i < words.size(); i += 2) {
    auto amount = whole_amount(words[i]);
    if (!amount) return base::fail(syntax(fmt::format("INTERVAL amount `{}` is not a whole number", words[i])));
    auto unit = interval_unit_name(words[i + 1]);
    if (!unit) {
      return base::fail(syntax(fmt::format(
          "`{}` is not an INTERVAL unit: use year, quarter, month, week, day, hour, minute, second, millisecond or "
          "microsecond",
          words[i + 1])));
    }
    std::int64_t n = *amount;
    if (minus) {
      if (n == INT64_MIN) {
        return base::fail(syntax(
            fmt::format("INTERVAL amount `{}` cannot be subtracted: its negation is out of range for INT", words[i])));
      }
      n = -n;
    }
    std::vector<RowExpr> args;
    args.push_back(RowExpr::value(SqlValue::from_text(*unit)));
    args.push_back(RowExpr::value(SqlValue::from_int(n)));
    args.push_back(std::move(result));
    auto wrapped = sql_expr_check_depth(RowExpr::call(ScalarFunc::DateAdd, std::move(args)));
    if (!wrapped) return wrapped;
    result = std::move(*wrapped);
  }
  return result;
}

base::Result<RowExpr> parse_expr(SqlParser& p) {
  auto left = parse_and(p);
  if (!left) return left;
  while (p.peek_keyword("or")) {
    p.advance();
    auto right = parse_and(p);
    if (!right) return right;
    left = sql_expr_check_depth(RowExpr::or_(std::move(*left), std::move(*right)));
    if (!left) return left;
  }
  return left;
}

base::Result<RowExpr> parse_and(SqlParser& p) {
  auto left = parse_predicate(p);
  if (!left) return left;
  while (p.peek_keyword("and")) {
    p.advance();
    auto right = parse_predicate(p);
    if (!right) return right;
    left = sql_expr_check_depth(RowExpr::and_(std::move(*left), std::move(*right)));
    if (!left) return left;
  }
  return left;
}

base::Result<RowExpr> parse_predicate(SqlParser& p) {
  using namespace expr_detail;  // NOLINT: helpers of this file
  auto left = parse_concat(p);
  if (!left) return left;
  bool negated = false;
  if (p.peek_keyword("not") && (p.peek_keyword_after("in") || p.peek_keyword_after("between"))) {
    p.advance();
    negated = true;
  }
  std::optional<RowExpr> built;
  if (!negated && p.peek_keyword("is")) {
    p.advance();
    const bool is_not = p.peek_keyword("not");
    if (is_not) p.advance();
    if (p.peek_keyword("true") || p.peek_keyword("false")) {
      auto v = parse_value(p);
      if (!v) return base::fail(v.error());
      std::vector<RowExpr> args;
      args.push_back(std::move(*left));
      args.push_back(RowExpr::value(std::move(*v)));
      built = RowExpr::call(is_not ? ScalarFunc::IsDistinctFrom : ScalarFunc::IsNotDistinctFrom, std::move(args));
    } else if (p.peek_keyword("distinct")) {
      p.advance();
      if (auto st = p.expect_keyword("from"); !st) return base::fail(st.error());
      auto right = parse_concat(p);
      if (!right) return right;
      std::vector<RowExpr> args;
      args.push_back(std::move(*left));
      args.push_back(std::move(*right));
      built = RowExpr::call(is_not ? ScalarFunc::IsNotDistinctFrom : ScalarFunc::IsDistinctFrom, std::move(args));
    } else {
      if (p.peek_keyword("unknown")) {
        p.advance();
      } else if (auto st = p.expect_keyword("null"); !st) {
        return base::fail(st.error());
      }
      built = RowExpr::compare(std::move(*left), is_not ? CompareOp::IsNotNull : CompareOp::IsNull,
                               RowExpr::value(SqlValue::null()));
    }
  } else if (p.peek_keyword("in")) {
    p.advance();
    if (auto st = p.expect_symbol('('); !st) return base::fail(st.error());
    if (p.peek_keyword("select")) {
      return base::fail(syntax(
          "a subquery inside an expression is not supported: `IN (SELECT ...)` is available as a WHERE predicate, "
          "where it is evaluated once for the whole statement — write it there"));
    }
    std::vector<RowExpr> list;
    while (true) {
      auto item = parse_expr(p);
      if (!item) return item;
      list.push_back(std::move(*item));
      if (!p.peek_symbol(',')) break;
      p.advance();
    }
    if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
    built = RowExpr{RowExpr::InList{std::move(*left), std::move(list), negated}};
  } else if (p.peek_keyword("not")) {
    return base::fail(syntax(
        "expected BETWEEN or IN after NOT: this grammar has no infix negation, so a negated comparison is written "
        "with a prefix NOT and parentheses — `NOT (a LIKE 'x')` rather than `a NOT LIKE 'x'`"));
  } else if (p.peek_keyword("between")) {
    p.advance();
    auto low = parse_concat(p);
    if (!low) return low;
    if (auto st = p.expect_keyword("and"); !st) return base::fail(st.error());
    auto high = parse_concat(p);
    if (!high) return high;
    built = RowExpr{RowExpr::Between{std::move(*left), std::move(*low), std::move(*high), negated}};
  } else {
    std::optional<CompareOp> op;
    if (p.peek_keyword("like")) {
      op = CompareOp::Like;
    } else if (p.peek_keyword("ilike")) {
      op = CompareOp::ILike;
    } else if (p.peek() != nullptr && p.peek()->kind == Kind::Op) {
      op = p.peek()->op;
    }
    if (!op) return left;
    p.advance();
    auto right = parse_concat(p);
    if (!right) return right;
    built = RowExpr::compare(std::move(*left), *op, std::move(*right));
  }
  return sql_expr_check_depth(std::move(*built));
}

base::Result<RowExpr> parse_concat(SqlParser& p) {
  auto left = parse_additive(p);
  if (!left) return left;
  while (p.peek() != nullptr && p.peek()->kind == SqlToken::Kind::Concat) {
    p.advance();
    auto right = parse_additive(p);
    if (!right) return right;
    left = sql_expr_check_depth(RowExpr::concat(std::move(*left), std::move(*right)));
    if (!left) return left;
  }
  return left;
}

base::Result<RowExpr> parse_additive(SqlParser& p) {
  auto left = parse_multiplicative(p);
  if (!left) return left;
  while (p.peek_symbol('+') || p.peek_symbol('-')) {
    const bool minus = p.peek_symbol('-');
    p.advance();
    if (p.peek_keyword("interval")) {
      left = parse_interval_step(p, std::move(*left), minus);
      if (!left) return left;
      continue;
    }
    auto right = parse_multiplicative(p);
    if (!right) return right;
    left =
        sql_expr_check_depth(RowExpr::binary(std::move(*left), minus ? ArithOp::Sub : ArithOp::Add, std::move(*right)));
    if (!left) return left;
  }
  return left;
}

base::Result<RowExpr> parse_multiplicative(SqlParser& p) {
  auto left = parse_postfix(p);
  if (!left) return left;
  while (p.peek_symbol('*') || p.peek_symbol('/')) {
    const bool mul = p.peek_symbol('*');
    p.advance();
    auto right = parse_postfix(p);
    if (!right) return right;
    left =
        sql_expr_check_depth(RowExpr::binary(std::move(*left), mul ? ArithOp::Mul : ArithOp::Div, std::move(*right)));
    if (!left) return left;
  }
  return left;
}

base::Result<RowExpr> parse_postfix(SqlParser& p) {
  using namespace expr_detail;  // NOLINT: helpers of this file
  auto left = parse_primary(p);
  if (!left) return left;
  while (true) {
    const SqlToken* t = p.peek();
    if (t == nullptr) break;
    if (t->is_sym(':')) {
      p.advance();
      auto ty = parse_value_type(p);
      if (!ty) return base::fail(ty.error());
      left = RowExpr::cast(std::move(*left), *ty);
    } else if (t->is_sym('[')) {
      p.advance();
      auto index = parse_expr(p);
      if (!index) return index;
      if (auto st = p.expect_symbol(']'); !st) return base::fail(st.error());
      std::vector<RowExpr> args;
      args.push_back(std::move(*left));
      args.push_back(std::move(*index));
      left = RowExpr::call(ScalarFunc::ArrayGet, std::move(args));
    } else if (t->kind == Kind::JsonOp) {
      const JsonOpKind k = t->json_op;
      p.advance();
      if (k == JsonOpKind::Path || k == JsonOpKind::PathText) {
        left = json_path_call(p, std::move(*left),
                              k == JsonOpKind::Path ? ScalarFunc::JsonExtractPath : ScalarFunc::JsonExtractPathText);
        if (!left) return left;
      } else {
        auto right = parse_primary(p);
        if (!right) return right;
        std::vector<RowExpr> args;
        ScalarFunc func = ScalarFunc::JsonExtractPath;
        if (k == JsonOpKind::ContainedBy) {
          args.push_back(std::move(*right));
          args.push_back(std::move(*left));
          func = ScalarFunc::JsonContains;
        } else {
          args.push_back(std::move(*left));
          args.push_back(std::move(*right));
          if (k == JsonOpKind::GetText) func = ScalarFunc::JsonExtractPathText;
          if (k == JsonOpKind::Contains) func = ScalarFunc::JsonContains;
          if (k == JsonOpKind::Overlap) func = ScalarFunc::ArrayOverlap;
        }
        left = RowExpr::call(func, std::move(args));
      }
    } else {
      break;
    }
    left = sql_expr_check_depth(std::move(*left));
    if (!left) return left;
  }
  return left;
}

base::Result<RowExpr> parse_primary(SqlParser& p) {
  using namespace expr_detail;  // NOLINT: helpers of this file
  SqlNestingScope scope(p);
  if (!scope.status()) return base::fail(scope.status().error());
  const SqlToken* t = p.peek();
  if (t == nullptr) return base::fail(syntax("expected an expression, got None"));
  const bool word = is_unquoted_word(t);
  const bool paren_follows = p.peek(1) != nullptr && p.peek(1)->is_sym('(');
  base::Result<RowExpr> result = base::fail(syntax("expected an expression"));
  if (p.at_value_start() || at_blob_literal(p)) {
    auto v = parse_value(p);
    if (!v) return base::fail(v.error());
    return RowExpr::value(std::move(*v));
  }
  if (word && p.peek_keyword("not")) {
    p.advance();
    auto operand = parse_primary(p);
    if (!operand) return operand;
    result = RowExpr::negate(std::move(*operand));
  } else if (word && p.peek_keyword("case")) {
    result = parse_case(p);
  } else if (word && p.peek_keyword("array") && p.peek(1) != nullptr && p.peek(1)->is_sym('[')) {
    p.advance();
    p.advance();
    std::vector<RowExpr> elems;
    if (p.peek_symbol(']')) {
      p.advance();
    } else {
      while (true) {
        auto e = parse_expr(p);
        if (!e) return e;
        elems.push_back(std::move(*e));
        if (!p.peek_symbol(',')) break;
        p.advance();
      }
      if (auto st = p.expect_symbol(']'); !st) return base::fail(st.error());
    }
    result = RowExpr::call(ScalarFunc::Array, std::move(elems));
  } else if (word && p.peek_keyword("interval") && p.peek(1) != nullptr && p.peek(1)->kind == Kind::Str) {
    auto v = parse_value(p);
    if (!v) return base::fail(v.error());
    return RowExpr::value(std::move(*v));
  } else if (word && is_volatile_keyword(t->text)) {
    return base::fail(refuse_volatile_call(t->text));
  } else if (word && paren_follows) {
    result = parse_function_call(p);
  } else if (t->kind == Kind::Word) {
    auto name = p.parse_dotted_name();
    if (!name) return base::fail(name.error());
    return RowExpr::column(std::move(*name));
  } else if (t->is_sym('(')) {
    p.advance();
    auto inner = parse_expr(p);
    if (!inner) return inner;
    if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
    return inner;
  } else if (t->is_sym('-')) {
    if (sql_at_negative_number(p)) {
      auto v = sql_parse_negative_number(p);
      if (!v) return base::fail(v.error());
      return RowExpr::value(std::move(*v));
    }
    return base::fail(
        syntax("unary minus applies only to a numeric literal in this release: write `0 - x` to negate a column or an "
               "expression"));
  } else {
    return base::fail(syntax(fmt::format("expected an expression, got {}", p.next_debug())));
  }
  if (!result) return result;
  return sql_expr_check_depth(std::move(*result));
}

bool sql_at_negative_number(const SqlParser& p) {
  const SqlToken* n = p.peek(1);
  return p.peek_symbol('-') && n != nullptr && (n->kind == SqlToken::Kind::Int || n->kind == SqlToken::Kind::Num);
}

base::Result<SqlValue> sql_parse_negative_number(SqlParser& p) {
  p.advance();
  auto v = parse_value(p);
  if (!v) return v;
  return expr_detail::negate_literal(std::move(*v));
}

}  // namespace quorvyn::sql
