#include "sql/parser/statement/select/join.h"

#include <fmt/format.h>

#include "sql/ast/render.h"
#include "sql/parser/expr.h"
#include "sql/parser/table_ref.h"

namespace quorvyn::sql {
namespace join_detail {

base::EngineError refuse(std::string_view msg) { return SqlParser::syntax_error(msg); }

base::Result<TableRef> read_table(SqlParser& p) {
  auto t = parse_table_reference(p);
  if (!t) return base::fail(t.error());
  return TableRef{std::move(t->name), std::move(t->alias)};
}

std::string_view pattern_op_text(CompareOp op) {
  switch (op) {
    case CompareOp::Like:
      return "LIKE";
    case CompareOp::ILike:
      return "ILIKE";
    case CompareOp::Regex:
      return "~";
    case CompareOp::RegexCi:
      return "~*";
    default:
      return {};
  }
}

base::Result<JoinCond> read_condition(SqlParser& p) {
  auto left = p.parse_dotted_name();
  if (!left) return base::fail(left.error());
  const SqlToken* t = p.peek();
  if (t == nullptr || t->kind != SqlToken::Kind::Op || t->op == CompareOp::IsNull || t->op == CompareOp::IsNotNull) {
    return base::fail(refuse(fmt::format(
        "JOIN ... ON compares a column with a column or a value using = <> < <= > >=, got {}", p.next_debug())));
  }
  const CompareOp op = t->op;
  if (auto pattern = pattern_op_text(op); !pattern.empty()) {
    return base::fail(refuse(fmt::format("{} is not supported in JOIN ... ON; put it in WHERE", pattern)));
  }
  p.advance();
  JoinCond cond{std::move(*left), op, {}};
  const SqlToken* r = p.peek();
  if (r != nullptr && r->kind == SqlToken::Kind::Word && !p.peek_keyword("null") && !p.peek_keyword("true") &&
      !p.peek_keyword("false")) {
    auto column = p.parse_dotted_name();
    if (!column) return base::fail(column.error());
    cond.right.operand = JoinOperand::Column{std::move(*column)};
  } else {
    auto value = parse_value(p);
    if (!value) return base::fail(value.error());
    cond.right.operand = JoinOperand::Value{std::move(*value)};
  }
  return cond;
}

// ON c op x {AND c op x}; the first column equality becomes the key pair.
base::Status read_on(SqlParser& p, Join& join) {
  std::vector<JoinCond> conds;
  while (true) {
    auto cond = read_condition(p);
    if (!cond) return base::fail(cond.error());
    conds.push_back(std::move(*cond));
    if (p.peek_keyword("and")) {
      p.advance();
      continue;
    }
    if (p.peek_keyword("or")) {
      return base::fail(
          refuse("JOIN ... ON takes conditions joined by AND; an OR between them is not supported in this release"));
    }
    break;
  }
  bool keyed = false;
  for (auto& c : conds) {
    const auto* col = std::get_if<JoinOperand::Column>(&c.right.operand);
    if (!keyed && c.op == CompareOp::Eq && col != nullptr) {
      join.on_left = std::move(c.left);
      join.on_right = col->name;
      keyed = true;
      continue;
    }
    join.extra.push_back(std::move(c));
  }
  return {};
}

}  // namespace join_detail

bool parser_at_join_keyword(const SqlParser& p) {
  return p.peek_keyword("join") || p.peek_keyword("inner") || p.peek_keyword("left") || p.peek_keyword("right") ||
         p.peek_keyword("full") || p.peek_keyword("cross");
}

base::Result<std::vector<Join>> sql_parse_joins(SqlParser& p, bool have_leading_table) {
  std::vector<Join> joins;
  if (!have_leading_table) {
    if (parser_at_join_keyword(p)) return base::fail(join_detail::refuse("JOIN requires a FROM clause"));
    return joins;
  }
  while (true) {
    if (p.peek_symbol(',')) {
      p.advance();
      auto table = join_detail::read_table(p);
      if (!table) return base::fail(table.error());
      joins.push_back(Join{JoinKind::Inner, std::move(*table), {}, {}, {}});
      continue;
    }
    if (!parser_at_join_keyword(p)) return joins;
    JoinKind kind = JoinKind::Inner;
    if (p.peek_keyword("cross")) {
      p.advance();
      if (auto st = p.expect_keyword("join"); !st) return base::fail(st.error());
      auto table = join_detail::read_table(p);
      if (!table) return base::fail(table.error());
      joins.push_back(Join{JoinKind::Inner, std::move(*table), {}, {}, {}});
      continue;
    }
    if (p.peek_keyword("inner")) {
      p.advance();
    } else if (!p.peek_keyword("join")) {
      kind = p.peek_keyword("full") ? JoinKind::Full : p.peek_keyword("left") ? JoinKind::Left : JoinKind::Right;
      p.advance();
      if (p.peek_keyword("outer")) p.advance();
    }
    if (auto st = p.expect_keyword("join"); !st) return base::fail(st.error());
    auto table = join_detail::read_table(p);
    if (!table) return base::fail(table.error());
    if (auto st = p.expect_keyword("on"); !st) return base::fail(st.error());
    Join join{kind, std::move(*table), {}, {}, {}};
    if (auto st = join_detail::read_on(p, join); !st) return base::fail(st.error());
    joins.push_back(std::move(join));
  }
}

}  // namespace quorvyn::sql
