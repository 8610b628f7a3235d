#include "sql/ast/row_expr_json.h"

#include <array>

#include <fmt/format.h>

#include "base/json/json_text.h"
#include "sql/parser/sql_value_json_form.h"

namespace quorvyn::sql {
namespace row_expr_json_detail {

void write_node(const RowExpr& e, std::string& out);

void write_string(std::string_view s, std::string& out) {
  out += nlohmann::json(std::string(s)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void write_list(const std::vector<RowExpr>& list, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    write_node(list[i], out);
  }
  out += ']';
}

void write_pair(const RowExpr& a, const RowExpr& b, std::string& out) {
  out += '[';
  write_node(a, out);
  out += ',';
  write_node(b, out);
  out += ']';
}

struct Writer {
  std::string& out;

  void operator()(const RowExpr::Value& v) { sql_value_json_form_write(v.value, out); }
  void operator()(const RowExpr::Column& c) { write_string(c.name, out); }
  void operator()(const RowExpr::Binary& b) {
    out += "{\"left\":";
    write_node(*b.left, out);
    out += ",\"op\":\"";
    out += arith_op_name(b.op);
    out += "\",\"right\":";
    write_node(*b.right, out);
    out += '}';
  }
  void operator()(const RowExpr::Not& n) { write_node(*n.operand, out); }
  void operator()(const RowExpr::Compare& c) {
    out += "{\"left\":";
    write_node(*c.left, out);
    out += ",\"op\":\"";
    out += compare_op_name(c.op);
    out += "\",\"right\":";
    write_node(*c.right, out);
    out += '}';
  }
  void operator()(const RowExpr::And& a) { write_pair(*a.left, *a.right, out); }
  void operator()(const RowExpr::Or& o) { write_pair(*o.left, *o.right, out); }
  void operator()(const RowExpr::Concat& c) { write_pair(*c.left, *c.right, out); }
  void operator()(const RowExpr::Coalesce& c) { write_list(c.args, out); }
  void operator()(const RowExpr::Case& c) {
    out += "{\"branches\":[";
    for (std::size_t i = 0; i < c.branches.size(); ++i) {
      if (i) out += ',';
      out += "{\"when\":";
      write_node(*c.branches[i].when, out);
      out += ",\"then\":";
      write_node(*c.branches[i].then, out);
      out += '}';
    }
    out += "],\"otherwise\":";
    if (c.otherwise) {
      write_node(**c.otherwise, out);
    } else {
      out += "null";
    }
    out += '}';
  }
  void operator()(const RowExpr::Call& c) {
    out += "{\"func\":\"";
    out += scalar_func_name(c.func);
    out += "\",\"args\":";
    write_list(c.args, out);
    out += '}';
  }
  void operator()(const RowExpr::Cast& c) {
    out += "{\"expr\":";
    write_node(*c.expr, out);
    out += ",\"ty\":\"";
    out += sql_type_name(c.ty);
    out += "\"}";
  }
  void operator()(const RowExpr::Between& b) {
    out += "{\"operand\":";
    write_node(*b.operand, out);
    out += ",\"low\":";
    write_node(*b.low, out);
    out += ",\"high\":";
    write_node(*b.high, out);
    out += ",\"negated\":";
    out += b.negated ? "true" : "false";
    out += '}';
  }
  void operator()(const RowExpr::InList& l) {
    out += "{\"operand\":";
    write_node(*l.operand, out);
    out += ",\"list\":";
    write_list(l.list, out);
    out += ",\"negated\":";
    out += l.negated ? "true" : "false";
    out += '}';
  }
};

void write_node(const RowExpr& e, std::string& out) {
  out += "{\"";
  out += row_expr_variant_name(e.node.index());
  out += "\":";
  std::visit(Writer{out}, e.node);
  out += '}';
}

// ---- reading ----

using Json = nlohmann::json;
using base::EngineError;

base::EngineError serde(std::string m) { return base::EngineError::serde(std::move(m)); }

base::EngineError invalid_type(const Json& j, std::string_view expected) {
  return serde(fmt::format("invalid type: {}, expected {}", json_value_unexpected(j), expected));
}

base::EngineError invalid_length(std::size_t n, std::string_view expected) {
  return serde(fmt::format("invalid length {}, expected {}", n, expected));
}

base::EngineError trailing() { return serde("trailing characters"); }

template <std::size_t N>
std::string one_of(const std::array<std::string_view, N>& names) {
  std::string s = "one of ";
  for (std::size_t i = 0; i < N; ++i) {
    if (i) s += ", ";
    s += fmt::format("`{}`", names[i]);
  }
  return s;
}

std::string names_of_variants() {
  std::array<std::string_view, kRowExprVariantCount> names{};
  for (int i = 0; i < kRowExprVariantCount; ++i) names[i] = row_expr_variant_name(i);
  return one_of(names);
}

template <typename Enum, int Count, typename NameFn>
base::Result<Enum> read_enum_name(const Json& j, NameFn name_of) {
  std::array<std::string_view, Count> names{};
  for (int i = 0; i < Count; ++i) names[i] = name_of(static_cast<Enum>(i));
  if (!j.is_string()) return base::fail(invalid_type(j, "variant identifier"));
  const auto& s = j.get_ref<const std::string&>();
  for (int i = 0; i < Count; ++i) {
    if (names[i] == s) return static_cast<Enum>(i);
  }
  return base::fail(serde(fmt::format("unknown variant `{}`, expected {}", s, one_of(names))));
}

class Reader {
 public:
  base::Result<RowExpr> node(const Json& j, std::size_t depth);

 private:
  base::Result<std::vector<RowExpr>> list(const Json& j, std::size_t depth) {
    if (!j.is_array()) return base::fail(invalid_type(j, "a sequence"));
    std::vector<RowExpr> out;
    out.reserve(j.size());
    for (const auto& e : j) {
      auto n = node(e, depth);
      if (!n) return base::fail(n.error());
      out.push_back(std::move(*n));
    }
    return out;
  }

  // Field values of a struct variant body, accepted as an object (any key
  // order, unknown keys skipped) or as an array in declaration order.
  // `optional_last` lets the last field be missing (absent `otherwise`).
  template <std::size_t N>
  base::Result<std::array<const Json*, N>> fields(const Json& body, const std::array<std::string_view, N>& names,
                                                  std::string_view what, bool optional_last) {
    std::array<const Json*, N> out{};
    if (body.is_array()) {
      if (body.size() < N) {
        return base::fail(invalid_length(body.size(), fmt::format("{} with {} elements", what, N)));
      }
      if (body.size() > N) return base::fail(trailing());
      for (std::size_t i = 0; i < N; ++i) out[i] = &body[i];
      return out;
    }
    if (!body.is_object()) return base::fail(invalid_type(body, what));
    for (std::size_t i = 0; i < N; ++i) {
      auto it = body.find(std::string(names[i]));
      if (it != body.end()) {
        out[i] = &*it;
      } else if (!(optional_last && i == N - 1)) {
        return base::fail(serde(fmt::format("missing field `{}`", names[i])));
      }
    }
    return out;
  }

  base::Result<RowExpr> body(std::size_t variant, const Json& b, std::size_t depth);
};

base::Result<RowExpr> Reader::node(const Json& j, std::size_t depth) {
  if (depth >= kRowExprReadDepthLimit) return base::fail(serde("recursion limit exceeded"));
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    for (int i = 0; i < kRowExprVariantCount; ++i) {
      if (row_expr_variant_name(i) != s) continue;
      std::string_view expected = "struct variant";
      if (i == 0 || i == 1 || i == 3 || i == 8) expected = "newtype variant";
      if (i == 5 || i == 6 || i == 7) expected = "tuple variant";
      return base::fail(serde(fmt::format("invalid type: unit variant, expected {}", expected)));
    }
    return base::fail(serde(fmt::format("unknown variant `{}`, expected {}", s, names_of_variants())));
  }
  if (!j.is_object()) {
    if (j.is_null()) return base::fail(serde("expected value"));
    return base::fail(invalid_type(j, "enum RowExpr"));
  }
  if (j.empty()) return base::fail(serde("expected a variant name, got an empty object"));
  if (j.size() > 1) return base::fail(serde("expected `}` after the variant of enum RowExpr"));
  const auto first = j.begin();
  const std::string& name = first.key();
  const Json& value = first.value();
  for (int i = 0; i < kRowExprVariantCount; ++i) {
    if (row_expr_variant_name(i) == name) return body(static_cast<std::size_t>(i), value, depth);
  }
  return base::fail(serde(fmt::format("unknown variant `{}`, expected {}", name, names_of_variants())));
}

base::Result<RowExpr> Reader::body(std::size_t variant, const Json& b, std::size_t depth) {
  const std::size_t d = depth + 1;
  switch (variant) {
    case 0: {
      auto v = sql_value_json_form_read(b);
      if (!v) return base::fail(v.error());
      return RowExpr::value(std::move(*v));
    }
    case 1:
      if (!b.is_string()) return base::fail(invalid_type(b, "a string"));
      return RowExpr::column(b.get<std::string>());
    case 3: {
      auto n = node(b, d);
      if (!n) return base::fail(n.error());
      return RowExpr::negate(std::move(*n));
    }
    case 5:
    case 6:
    case 7: {
      const std::string what = fmt::format("tuple variant RowExpr::{}", row_expr_variant_name(variant));
      if (!b.is_array()) return base::fail(invalid_type(b, what));
      if (b.size() < 2) return base::fail(invalid_length(b.size(), what + " with 2 elements"));
      if (b.size() > 2) return base::fail(trailing());
      auto l = node(b[0], d);
      if (!l) return base::fail(l.error());
      auto r = node(b[1], d);
      if (!r) return base::fail(r.error());
      if (variant == 5) return RowExpr::and_(std::move(*l), std::move(*r));
      if (variant == 6) return RowExpr::or_(std::move(*l), std::move(*r));
      return RowExpr::concat(std::move(*l), std::move(*r));
    }
    case 8: {
      auto args = list(b, d);
      if (!args) return base::fail(args.error());
      return RowExpr{RowExpr::Coalesce{std::move(*args)}};
    }
    case 2:
    case 4: {
      const bool arith = variant == 2;
      auto f = fields<3>(b, {"left", "op", "right"},
                         arith ? "struct variant RowExpr::Binary" : "struct variant RowExpr::Compare", false);
      if (!f) return base::fail(f.error());
      auto l = node(*(*f)[0], d);
      if (!l) return base::fail(l.error());
      auto r = node(*(*f)[2], d);
      if (!r) return base::fail(r.error());
      if (arith) {
        auto op = read_enum_name<ArithOp, kArithOpCount>(*(*f)[1], arith_op_name);
        if (!op) return base::fail(op.error());
        return RowExpr::binary(std::move(*l), *op, std::move(*r));
      }
      auto op = read_enum_name<CompareOp, kCompareOpCount>(*(*f)[1], compare_op_name);
      if (!op) return base::fail(op.error());
      return RowExpr::compare(std::move(*l), *op, std::move(*r));
    }
    case 9: {
      auto f = fields<2>(b, {"branches", "otherwise"}, "struct variant RowExpr::Case", true);
      if (!f) return base::fail(f.error());
      const Json& branches = *(*f)[0];
      if (!branches.is_array()) return base::fail(invalid_type(branches, "a sequence"));
      RowExpr::Case c;
      for (const auto& br : branches) {
        auto bf = fields<2>(br, {"when", "then"}, "struct CaseBranch", false);
        if (!bf) return base::fail(bf.error());
        auto w = node(*(*bf)[0], d);
        if (!w) return base::fail(w.error());
        auto t = node(*(*bf)[1], d);
        if (!t) return base::fail(t.error());
        c.branches.push_back(CaseBranch{std::move(*w), std::move(*t)});
      }
      if ((*f)[1] != nullptr && !(*f)[1]->is_null()) {
        auto o = node(*(*f)[1], d);
        if (!o) return base::fail(o.error());
        c.otherwise = Box<RowExpr>(std::move(*o));
      }
      return RowExpr{std::move(c)};
    }
    case 10: {
      auto f = fields<2>(b, {"func", "args"}, "struct variant RowExpr::Call", false);
      if (!f) return base::fail(f.error());
      auto func = read_enum_name<ScalarFunc, kScalarFuncCount>(*(*f)[0], scalar_func_name);
      if (!func) return base::fail(func.error());
      auto args = list(*(*f)[1], d);
      if (!args) return base::fail(args.error());
      return RowExpr::call(*func, std::move(*args));
    }
    case 11: {
      auto f = fields<2>(b, {"expr", "ty"}, "struct variant RowExpr::Cast", false);
      if (!f) return base::fail(f.error());
      auto x = node(*(*f)[0], d);
      if (!x) return base::fail(x.error());
      auto ty = read_enum_name<SqlType, kSqlTypeCount>(*(*f)[1], sql_type_name);
      if (!ty) return base::fail(ty.error());
      return RowExpr::cast(std::move(*x), *ty);
    }
    case 12: {
      auto f = fields<4>(b, {"operand", "low", "high", "negated"}, "struct variant RowExpr::Between", false);
      if (!f) return base::fail(f.error());
      auto o = node(*(*f)[0], d);
      if (!o) return base::fail(o.error());
      auto lo = node(*(*f)[1], d);
      if (!lo) return base::fail(lo.error());
      auto hi = node(*(*f)[2], d);
      if (!hi) return base::fail(hi.error());
      if (!(*f)[3]->is_boolean()) return base::fail(invalid_type(*(*f)[3], "a boolean"));
      return RowExpr{RowExpr::Between{std::move(*o), std::move(*lo), std::move(*hi), (*f)[3]->get<bool>()}};
    }
    case 13: {
      auto f = fields<3>(b, {"operand", "list", "negated"}, "struct variant RowExpr::InList", false);
      if (!f) return base::fail(f.error());
      auto o = node(*(*f)[0], d);
      if (!o) return base::fail(o.error());
      auto items = list(*(*f)[1], d);
      if (!items) return base::fail(items.error());
      if (!(*f)[2]->is_boolean()) return base::fail(invalid_type(*(*f)[2], "a boolean"));
      return RowExpr{RowExpr::InList{std::move(*o), std::move(*items), (*f)[2]->get<bool>()}};
    }
    default:
      return base::fail(serde("unknown RowExpr variant"));
  }
}

}  // namespace row_expr_json_detail

void sql_row_expr_serialize(const RowExpr& e, std::string& out) { row_expr_json_detail::write_node(e, out); }

std::string sql_row_expr_to_json_text(const RowExpr& e) {
  std::string out;
  sql_row_expr_serialize(e, out);
  return out;
}

base::Result<RowExpr> sql_row_expr_from_json_text(std::string_view text) {
  // A node opens at most four JSON containers (a CASE branch: node, body,
  // branch list, branch), so this depth admits every tree the node reader takes.
  base::JsonParseOptions options;
  options.input = base::JsonInput::Text;
  options.duplicates = base::JsonDuplicateKeys::Refuse;
  options.max_depth = static_cast<int>(4 * kRowExprReadDepthLimit + 8);
  auto parsed = base::parse_json_strict(text, options);
  if (!parsed) return base::fail(parsed.error());
  return sql_row_expr_deserialize(*parsed);
}

base::Result<RowExpr> sql_row_expr_deserialize(const nlohmann::json& j) {
  row_expr_json_detail::Reader reader;
  return reader.node(j, 0);
}

}  // namespace quorvyn::sql
