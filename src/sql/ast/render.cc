#include "sql/ast/render.h"

#include <array>

#include <fmt/format.h>

#include "sql/types/double_text.h"

namespace quorvyn::sql {
namespace render_detail {

// Binding strength of a node; kNever means it is never wrapped.
constexpr int kNever = 100;

bool is_negative_number(const SqlValue& v) {
  switch (v.kind()) {
    case SqlValueKind::Int:
      return v.as_int() < 0;
    case SqlValueKind::Double:
      return v.as_double() < 0.0;
    case SqlValueKind::Decimal:
      return v.as_decimal().mantissa < 0;
    default:
      return false;
  }
}

int strength(const RowExpr& e) {
  if (e.is<RowExpr::Or>()) return 0;
  if (e.is<RowExpr::And>()) return 1;
  if (e.is<RowExpr::Compare>() || e.is<RowExpr::Between>() || e.is<RowExpr::InList>()) return 2;
  if (e.is<RowExpr::Concat>()) return 3;
  if (const auto* b = e.as<RowExpr::Binary>()) return (b->op == ArithOp::Add || b->op == ArithOp::Sub) ? 4 : 5;
  if (const auto* v = e.as<RowExpr::Value>()) return is_negative_number(v->value) ? 4 : kNever;
  return kNever;
}

void write(const RowExpr& e, std::string& out);

void write_at(const RowExpr& e, int level, std::string& out) {
  if (strength(e) < level) {
    out += '(';
    write(e, out);
    out += ')';
  } else {
    write(e, out);
  }
}

void write_list(const std::vector<RowExpr>& list, std::string& out) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ", ";
    write(list[i], out);
  }
}

// Inside CASE everything is plain except a negative number.
void write_case_part(const RowExpr& e, std::string& out) { write_at(e, 5, out); }

struct Writer {
  std::string& out;

  void operator()(const RowExpr::Value& v) { out += sql_value_to_sql_literal(v.value); }
  void operator()(const RowExpr::Column& c) { out += sql_column_ref_to_sql(c.name); }
  void operator()(const RowExpr::Binary& b) {
    const bool additive = b.op == ArithOp::Add || b.op == ArithOp::Sub;
    static constexpr std::array<std::string_view, 4> kSym = {" + ", " - ", " * ", " / "};
    write_at(*b.left, additive ? 4 : 5, out);
    out += kSym[static_cast<int>(b.op)];
    write_at(*b.right, additive ? 5 : 6, out);
  }
  void operator()(const RowExpr::Not& n) {
    out += "NOT ";
    write_at(*n.operand, 6, out);
  }
  void operator()(const RowExpr::Compare& c) {
    write_at(*c.left, 3, out);
    out += ' ';
    out += sql_compare_op_symbol(c.op);
    if (c.op == CompareOp::IsNull || c.op == CompareOp::IsNotNull) return;
    out += ' ';
    write_at(*c.right, 3, out);
  }
  void operator()(const RowExpr::And& a) {
    write_at(*a.left, 1, out);
    out += " AND ";
    write_at(*a.right, 2, out);
  }
  void operator()(const RowExpr::Or& o) {
    write_at(*o.left, 0, out);
    out += " OR ";
    write_at(*o.right, 1, out);
  }
  void operator()(const RowExpr::Concat& c) {
    write_at(*c.left, 3, out);
    out += " || ";
    write_at(*c.right, 4, out);
  }
  void operator()(const RowExpr::Coalesce& c) {
    out += "COALESCE(";
    write_list(c.args, out);
    out += ')';
  }
  void operator()(const RowExpr::Case& c) {
    out += "CASE";
    for (const auto& br : c.branches) {
      out += " WHEN ";
      write_case_part(*br.when, out);
      out += " THEN ";
      write_case_part(*br.then, out);
    }
    if (c.otherwise) {
      out += " ELSE ";
      write_case_part(**c.otherwise, out);
    }
    out += " END";
  }
  void operator()(const RowExpr::Call& c) {
    // The empty constructor has no call form that reads back; its own syntax does.
    if (c.func == ScalarFunc::Array && c.args.empty()) {
      out += "ARRAY[]";
      return;
    }
    out += sql_scalar_func_sql_name(c.func);
    out += '(';
    write_list(c.args, out);
    out += ')';
  }
  void operator()(const RowExpr::Cast& c) {
    out += "CAST(";
    write(*c.expr, out);
    out += " AS ";
    out += sql_type_label(c.ty);
    out += ')';
  }
  void operator()(const RowExpr::Between& b) {
    write_at(*b.operand, 3, out);
    out += b.negated ? " NOT BETWEEN " : " BETWEEN ";
    write_at(*b.low, 3, out);
    out += " AND ";
    write_at(*b.high, 3, out);
  }
  void operator()(const RowExpr::InList& l) {
    write_at(*l.operand, 3, out);
    out += l.negated ? " NOT IN (" : " IN (";
    write_list(l.list, out);
    out += ')';
  }
};

void write(const RowExpr& e, std::string& out) { std::visit(Writer{out}, e.node); }

std::string quote_text(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  out += '\'';
  return out;
}

// Words the expression grammar reads as something other than a column.
bool is_reserved_word(std::string_view name) {
  static constexpr std::array<std::string_view, 10> kWords = {
      "null",      "true",          "false", "not", "case", "current_date", "current_time", "current_timestamp",
      "localtime", "localtimestamp"};
  for (auto w : kWords) {
    if (w.size() != name.size()) continue;
    bool eq = true;
    for (std::size_t i = 0; i < w.size() && eq; ++i) {
      char c = name[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      eq = c == w[i];
    }
    if (eq) return true;
  }
  return false;
}

void write_identifier_part(std::string_view part, std::string& out) {
  if (sql_is_plain_identifier(part) && !is_reserved_word(part)) {
    out += part;
    return;
  }
  out += '"';
  for (char c : part) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace render_detail

bool sql_is_plain_identifier(std::string_view name) {
  if (name.empty()) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (!letter(name[0])) return false;
  for (char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

std::string sql_column_ref_to_sql(std::string_view name) {
  std::string out;
  const auto dot = name.find('.');
  if (dot != std::string_view::npos && sql_is_plain_identifier(name.substr(0, dot))) {
    // A qualified reference: qualifier and column are quoted separately.
    render_detail::write_identifier_part(name.substr(0, dot), out);
    out += '.';
    render_detail::write_identifier_part(name.substr(dot + 1), out);
    return out;
  }
  render_detail::write_identifier_part(name, out);
  return out;
}

std::string sql_expr_to_sql(const RowExpr& e) {
  std::string out;
  render_detail::write(e, out);
  return out;
}

std::string sql_value_to_sql_literal(const SqlValue& v) {
  switch (v.kind()) {
    case SqlValueKind::Int:
      return std::to_string(v.as_int());
    case SqlValueKind::Double: {
      const double x = v.as_double();
      if (std::isnan(x)) return "NaN";
      if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
      return sql_double_to_string(x);
    }
    case SqlValueKind::Decimal:
      return sql_decimal_to_string(v.as_decimal());
    case SqlValueKind::Text:
      return render_detail::quote_text(v.as_text());
    case SqlValueKind::Bool:
      return v.as_bool() ? "TRUE" : "FALSE";
    case SqlValueKind::Null:
      return "NULL";
    case SqlValueKind::Blob: {
      // X'..' reads back as a blob; a quoted display text would read back as text.
      std::string out = "X'";
      static constexpr char kHex[] = "0123456789abcdef";
      for (std::uint8_t b : v.as_blob()) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
      }
      out += '\'';
      return out;
    }
    default:
      return render_detail::quote_text(sql_value_display(v));
  }
}

std::string_view sql_compare_op_symbol(CompareOp op) {
  static constexpr std::array<std::string_view, kCompareOpCount> kSym = {
      "=", "!=", "<", "<=", ">", ">=", "LIKE", "IS NULL", "IS NOT NULL", "ILIKE", "~", "~*"};
  return kSym[static_cast<int>(op)];
}

std::string_view sql_agg_func_name(AggFunc f) {
  static constexpr std::array<std::string_view, 14> kNames = {
      "count",      "count",    "sum",     "avg",        "min",      "max",     "stddev_samp",
      "stddev_pop", "var_samp", "var_pop", "string_agg", "bool_and", "bool_or", "__user_aggregate"};
  return kNames[static_cast<int>(f)];
}

std::string_view sql_window_rank_name(const WindowFunc& f) {
  switch (f.kind) {
    case WindowFunc::Kind::RowNumber:
      return "row_number";
    case WindowFunc::Kind::Rank:
      return "rank";
    case WindowFunc::Kind::DenseRank:
      return "dense_rank";
    case WindowFunc::Kind::Agg:
      break;
  }
  return sql_agg_func_name(f.agg);
}

std::string sql_window_func_name(const WindowCall& w) {
  const bool count_rows = w.func.kind == WindowFunc::Kind::Agg && w.func.agg == AggFunc::CountStar;
  if (!w.column) return count_rows ? "count(*)" : fmt::format("{}()", sql_window_rank_name(w.func));
  return fmt::format("{}({})", sql_window_rank_name(w.func), *w.column);
}

std::string sql_render_aggregate_call(const Aggregate& a) {
  std::string arg;
  if (!a.column) {
    arg = "*";
  } else if (a.distinct) {
    arg = "DISTINCT " + *a.column;
  } else {
    arg = *a.column;
  }
  std::string call;
  if (a.separator) {
    std::string sep;
    for (char c : *a.separator) {
      if (c == '\'') sep += '\'';
      sep += c;
    }
    call = fmt::format("{}({}, '{}')", sql_agg_func_name(a.func), arg, sep);
  } else {
    call = fmt::format("{}({})", sql_agg_func_name(a.func), arg);
  }
  if (a.filter) return fmt::format("{} FILTER (WHERE {})", call, sql_expr_to_sql(**a.filter));
  return call;
}

std::string sql_order_target_text(const OrderTarget& t) {
  if (const auto* n = std::get_if<OrderTarget::Name>(&t.target)) return n->name;
  if (const auto* o = std::get_if<OrderTarget::Ordinal>(&t.target)) return std::to_string(o->position);
  return sql_expr_to_sql(std::get<OrderTarget::Expr>(t.target).expr);
}

std::string sql_projected_output_name(const Projected& p) {
  if (p.alias) return *p.alias;
  const auto& item = p.item.item;
  if (const auto* c = std::get_if<SelectItem::Column>(&item)) return c->name;
  if (const auto* a = std::get_if<Aggregate>(&item)) return sql_render_aggregate_call(*a);
  if (const auto* w = std::get_if<WindowCall>(&item)) return sql_window_func_name(*w);
  return sql_expr_to_sql(std::get<SelectItem::Expr>(item).expr);
}

std::string sql_projected_alias_or(const Projected& p, std::string default_name) {
  if (p.alias) return *p.alias;
  return default_name;
}

}  // namespace quorvyn::sql
