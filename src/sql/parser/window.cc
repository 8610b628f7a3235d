#include "sql/parser/window.h"

#include <fmt/format.h>

#include "base/ascii_text.h"
#include "sql/parser/calls.h"
#include "sql/parser/order_by.h"

namespace quorvyn::sql {
namespace window_detail {

constexpr std::string_view kBoundMessage =
    "expected a window frame bound: UNBOUNDED PRECEDING, <n> PRECEDING, CURRENT ROW, <n> FOLLOWING or UNBOUNDED "
    "FOLLOWING";

std::string bound_text(const FrameBound& b) {
  switch (b.kind) {
    case FrameBound::Kind::UnboundedPreceding:
      return "UNBOUNDED PRECEDING";
    case FrameBound::Kind::Preceding:
      return fmt::format("{} PRECEDING", b.offset);
    case FrameBound::Kind::CurrentRow:
      return "CURRENT ROW";
    case FrameBound::Kind::Following:
      return fmt::format("{} FOLLOWING", b.offset);
    case FrameBound::Kind::UnboundedFollowing:
      return "UNBOUNDED FOLLOWING";
  }
  return {};
}

}  // namespace window_detail

std::optional<std::string> sql_window_frame_check(const WindowFrame& f) {
  using K = FrameBound::Kind;
  if (f.start.kind == K::UnboundedFollowing) {
    return "UNBOUNDED FOLLOWING cannot start a window frame — a frame that starts after every row has no rows in it";
  }
  if (f.end.kind == K::UnboundedPreceding) {
    return "UNBOUNDED PRECEDING cannot end a window frame — a frame that ends before every row has no rows in it";
  }
  if (static_cast<int>(f.end.kind) < static_cast<int>(f.start.kind)) {
    return fmt::format(
        "window frame start `{}` comes after its end `{}`; frame bounds must be written in order and are not "
        "silently swapped",
        window_detail::bound_text(f.start), window_detail::bound_text(f.end));
  }
  return std::nullopt;
}

base::Result<WindowSpec> parse_window_spec(SqlParser& p) {
  if (auto st = p.expect_keyword("over"); !st) return base::fail(st.error());
  if (!p.peek_symbol('(')) {
    return base::fail(SqlParser::syntax_error(
        "OVER must be followed by a window specification in parentheses, e.g. OVER () or OVER (PARTITION BY dept "
        "ORDER BY salary DESC); named windows (OVER w / WINDOW clause) are not supported"));
  }
  p.advance();
  WindowSpec spec;
  if (p.peek_keyword("partition")) {
    p.advance();
    if (auto st = p.expect_keyword("by"); !st) return base::fail(st.error());
    while (true) {
      auto name = p.parse_dotted_name();
      if (!name) return base::fail(name.error());
      spec.partition_by.push_back(std::move(*name));
      if (!p.peek_symbol(',')) break;
      p.advance();
    }
  }
  if (p.peek_keyword("order")) {
    p.advance();
    if (auto st = p.expect_keyword("by"); !st) return base::fail(st.error());
    auto keys = parse_order_by_list(p, true);
    if (!keys) return base::fail(keys.error());
    spec.order_by = std::move(*keys);
  }
  if (p.peek_keyword("groups")) {
    return base::fail(SqlParser::syntax_error(
        "GROUPS window frames are not supported; use ROWS (physical rows) or RANGE (ORDER BY values) instead"));
  }
  if (p.peek_keyword("rows") || p.peek_keyword("range")) {
    auto frame = parse_window_frame(p);
    if (!frame) return base::fail(frame.error());
    spec.frame = *frame;
  }
  if (auto st = p.expect_symbol(')'); !st) return base::fail(st.error());
  return spec;
}

base::Result<WindowFrame> parse_window_frame(SqlParser& p) {
  WindowFrame frame;
  if (p.peek_keyword("rows")) {
    p.advance();
    frame.unit = FrameUnit::Rows;
  } else {
    if (auto st = p.expect_keyword("range"); !st) return base::fail(st.error());
    frame.unit = FrameUnit::Range;
  }
  if (p.peek_keyword("between")) {
    p.advance();
    auto start = parse_frame_bound(p);
    if (!start) return base::fail(start.error());
    if (auto st = p.expect_keyword("and"); !st) return base::fail(st.error());
    auto end = parse_frame_bound(p);
    if (!end) return base::fail(end.error());
    frame.start = *start;
    frame.end = *end;
  } else {
    auto start = parse_frame_bound(p);
    if (!start) return base::fail(start.error());
    frame.start = *start;
    frame.end = FrameBound{FrameBound::Kind::CurrentRow, 0};
  }
  if (auto problem = sql_window_frame_check(frame)) return base::fail(SqlParser::syntax_error(*problem));
  return frame;
}

base::Result<FrameBound> parse_frame_bound(SqlParser& p) {
  using K = FrameBound::Kind;
  const SqlToken* t = p.peek();
  if (t == nullptr) return base::fail(SqlParser::syntax_error(window_detail::kBoundMessage));
  if (p.peek_keyword("unbounded")) {
    p.advance();
    if (p.peek_keyword("preceding")) {
      p.advance();
      return FrameBound{K::UnboundedPreceding, 0};
    }
    if (auto st = p.expect_keyword("following"); !st) return base::fail(st.error());
    return FrameBound{K::UnboundedFollowing, 0};
  }
  if (p.peek_keyword("current")) {
    p.advance();
    if (auto st = p.expect_keyword("row"); !st) return base::fail(st.error());
    return FrameBound{K::CurrentRow, 0};
  }
  if (t->kind == SqlToken::Kind::Int && t->int_value >= 0) {
    const auto n = static_cast<std::uint64_t>(t->int_value);
    p.advance();
    if (p.peek_keyword("preceding")) {
      p.advance();
      return FrameBound{K::Preceding, n};
    }
    if (auto st = p.expect_keyword("following"); !st) return base::fail(st.error());
    return FrameBound{K::Following, n};
  }
  return base::fail(SqlParser::syntax_error(window_detail::kBoundMessage));
}

std::optional<WindowFunc> ranking_function_at(const SqlParser& p) {
  const SqlToken* t = p.peek();
  if (t == nullptr || t->kind != SqlToken::Kind::Word || t->quoted) return std::nullopt;
  if (p.peek(1) == nullptr || !p.peek(1)->is_sym('(')) return std::nullopt;
  const std::string upper = base::ascii_upper(t->text);
  if (upper == "ROW_NUMBER") return WindowFunc{WindowFunc::Kind::RowNumber, AggFunc::CountStar};
  if (upper == "RANK") return WindowFunc{WindowFunc::Kind::Rank, AggFunc::CountStar};
  if (upper == "DENSE_RANK") return WindowFunc{WindowFunc::Kind::DenseRank, AggFunc::CountStar};
  return std::nullopt;
}

std::optional<std::string> analytic_function_at(const SqlParser& p) {
  const SqlToken* t = p.peek();
  if (t == nullptr || t->kind != SqlToken::Kind::Word || t->quoted) return std::nullopt;
  if (p.peek(1) == nullptr || !p.peek(1)->is_sym('(')) return std::nullopt;
  const std::string upper = base::ascii_upper(t->text);
  static constexpr std::string_view kNames[] = {"LAG",       "LEAD",       "NTILE",       "NTH_VALUE",
                                                "CUME_DIST", "LAST_VALUE", "FIRST_VALUE", "PERCENT_RANK"};
  for (auto n : kNames) {
    if (n == upper) return upper;
  }
  return std::nullopt;
}

bool window_call_at(const SqlParser& p) {
  if (ranking_function_at(p) || analytic_function_at(p)) return true;
  if (!aggregate_kind_at(p)) return false;
  std::size_t depth = 0;
  for (std::size_t k = 1;; ++k) {
    const SqlToken* t = p.peek(k);
    if (t == nullptr) return false;
    if (t->is_sym('(')) ++depth;
    if (t->is_sym(')') && --depth == 0) return sql_token_is_keyword(p.peek(k + 1), "over");
  }
}

base::Status refuse_window_function(const SqlParser& p, std::string_view clause) {
  if (!window_call_at(p)) return {};
  return base::fail(SqlParser::syntax_error(fmt::format(
      "window functions are not allowed in {0}: they are evaluated after WHERE and GROUP BY, so {0} cannot see their "
      "result (use a subquery if you need to filter on one)",
      clause)));
}

}  // namespace quorvyn::sql
