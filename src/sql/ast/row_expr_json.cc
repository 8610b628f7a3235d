#include "sql/ast/row_expr_json.h"

#include <tuple>

#include "sql/types/json_tuple_reader.h"
#include "sql/types/sql_value_json.h"

namespace quorvyn::sql {
namespace row_expr_json_detail {

void write_node(const RowExpr& e, std::string& out);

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

void write_operator(std::string_view name, std::string& out) {
  out += '"';
  out += name;
  out += '"';
}

struct Writer {
  std::string& out;

  void operator()(const RowExpr::Value& v) { sql_value_serialize_json(v.value, out); }
  void operator()(const RowExpr::Column& c) { sql_json_write_string(c.name, out); }
  void operator()(const RowExpr::Binary& b) {
    out += "{\"left\":";
    write_node(*b.left, out);
    out += ",\"op\":";
    write_operator(arith_op_name(b.op), out);
    out += ",\"right\":";
    write_node(*b.right, out);
    out += '}';
  }
  void operator()(const RowExpr::Not& n) { write_node(*n.operand, out); }
  void operator()(const RowExpr::Compare& c) {
    out += "{\"left\":";
    write_node(*c.left, out);
    out += ",\"op\":";
    write_operator(compare_op_name(c.op), out);
    out += ",\"right\":";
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
    out += "{\"func\":";
    write_operator(scalar_func_name(c.func), out);
    out += ",\"args\":";
    write_list(c.args, out);
    out += '}';
  }
  void operator()(const RowExpr::Cast& c) {
    out += "{\"expr\":";
    write_node(*c.expr, out);
    out += ",\"ty\":";
    write_operator(sql_type_name(c.ty), out);
    out += '}';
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

// ---- reading: the fields of the struct variants, before they become nodes ----

using Lazy = base::JsonLazyReader<base::EnumSpec<RowExpr>>;
Lazy expr() { return base::json_lazy(&sql_row_expr_json_reader); }

struct BinaryFields {
  RowExpr left;
  ArithOp op = ArithOp::Add;
  RowExpr right;
};
struct CompareFields {
  RowExpr left;
  CompareOp op = CompareOp::Eq;
  RowExpr right;
};
struct BranchFields {
  RowExpr when;
  RowExpr then;
};
struct CaseFields {
  std::vector<BranchFields> branches;
  std::optional<RowExpr> otherwise;
};
struct CallFields {
  ScalarFunc func = ScalarFunc::Upper;
  std::vector<RowExpr> args;
};
struct CastFields {
  RowExpr expr;
  SqlType ty = SqlType::Text;
};
struct BetweenFields {
  RowExpr operand;
  RowExpr low;
  RowExpr high;
  bool negated = false;
};
struct InListFields {
  RowExpr operand;
  std::vector<RowExpr> list;
  bool negated = false;
};

using RowExprPair = std::tuple<RowExpr, RowExpr>;

auto pair_of(std::string_view length_expecting, std::string_view expecting) {
  return json_tuple(expecting, length_expecting, expr(), expr());
}

base::EnumSpec<RowExpr> make_spec() {
  using base::RecordSpec;
  auto list = base::JsonVectorReader<Lazy>{expr()};
  auto branch = RecordSpec<BranchFields>("CaseBranch")
                    .required("when", &BranchFields::when, expr())
                    .required("then", &BranchFields::then, expr());
  base::EnumSpec<RowExpr> spec("RowExpr");
  spec.newtype("Value", base::JsonAdlReader<SqlValue>{}, [](SqlValue v) { return RowExpr::value(std::move(v)); });
  spec.newtype("Column", base::JsonStringReader{}, [](std::string c) { return RowExpr::column(std::move(c)); });
  spec.record("Binary",
              RecordSpec<BinaryFields>("RowExpr::Binary")
                  .required("left", &BinaryFields::left, expr())
                  .required("op", &BinaryFields::op)
                  .required("right", &BinaryFields::right, expr()),
              [](BinaryFields&& f) { return RowExpr::binary(std::move(f.left), f.op, std::move(f.right)); });
  spec.newtype("Not", expr(), [](RowExpr x) { return RowExpr::negate(std::move(x)); });
  spec.record("Compare",
              RecordSpec<CompareFields>("RowExpr::Compare")
                  .required("left", &CompareFields::left, expr())
                  .required("op", &CompareFields::op)
                  .required("right", &CompareFields::right, expr()),
              [](CompareFields&& f) { return RowExpr::compare(std::move(f.left), f.op, std::move(f.right)); });
  spec.tuple("And", pair_of("tuple variant RowExpr::And with 2 elements", "tuple variant RowExpr::And"),
             [](RowExprPair&& p) { return RowExpr::and_(std::move(std::get<0>(p)), std::move(std::get<1>(p))); });
  spec.tuple("Or", pair_of("tuple variant RowExpr::Or with 2 elements", "tuple variant RowExpr::Or"),
             [](RowExprPair&& p) { return RowExpr::or_(std::move(std::get<0>(p)), std::move(std::get<1>(p))); });
  spec.tuple("Concat", pair_of("tuple variant RowExpr::Concat with 2 elements", "tuple variant RowExpr::Concat"),
             [](RowExprPair&& p) { return RowExpr::concat(std::move(std::get<0>(p)), std::move(std::get<1>(p))); });
  spec.newtype("Coalesce", list, [](std::vector<RowExpr> args) { return RowExpr{RowExpr::Coalesce{std::move(args)}}; });
  spec.record("Case",
              RecordSpec<CaseFields>("RowExpr::Case")
                  .required("branches", &CaseFields::branches, base::JsonVectorReader<RecordSpec<BranchFields>>{branch})
                  .nullable("otherwise", &CaseFields::otherwise, base::json_optional(expr())),
              [](CaseFields&& f) {
                RowExpr::Case c;
                c.branches.reserve(f.branches.size());
                for (auto& b : f.branches) c.branches.push_back(CaseBranch{std::move(b.when), std::move(b.then)});
                if (f.otherwise) c.otherwise = Box<RowExpr>(std::move(*f.otherwise));
                return RowExpr{std::move(c)};
              });
  spec.record("Call",
              RecordSpec<CallFields>("RowExpr::Call")
                  .required("func", &CallFields::func)
                  .required("args", &CallFields::args, list),
              [](CallFields&& f) { return RowExpr::call(f.func, std::move(f.args)); });
  spec.record("Cast",
              RecordSpec<CastFields>("RowExpr::Cast")
                  .required("expr", &CastFields::expr, expr())
                  .required("ty", &CastFields::ty),
              [](CastFields&& f) { return RowExpr::cast(std::move(f.expr), f.ty); });
  spec.record("Between",
              RecordSpec<BetweenFields>("RowExpr::Between")
                  .required("operand", &BetweenFields::operand, expr())
                  .required("low", &BetweenFields::low, expr())
                  .required("high", &BetweenFields::high, expr())
                  .required("negated", &BetweenFields::negated),
              [](BetweenFields&& f) {
                return RowExpr{RowExpr::Between{std::move(f.operand), std::move(f.low), std::move(f.high), f.negated}};
              });
  spec.record("InList",
              RecordSpec<InListFields>("RowExpr::InList")
                  .required("operand", &InListFields::operand, expr())
                  .required("list", &InListFields::list, list)
                  .required("negated", &InListFields::negated),
              [](InListFields&& f) {
                return RowExpr{RowExpr::InList{std::move(f.operand), std::move(f.list), f.negated}};
              });
  return spec;
}

}  // namespace row_expr_json_detail

void sql_row_expr_serialize(const RowExpr& e, std::string& out) { row_expr_json_detail::write_node(e, out); }

std::string sql_row_expr_to_json_text(const RowExpr& e) {
  std::string out;
  sql_row_expr_serialize(e, out);
  return out;
}

const base::EnumSpec<RowExpr>& sql_row_expr_json_reader() {
  static const auto spec = row_expr_json_detail::make_spec();
  return spec;
}

base::Result<RowExpr> sql_row_expr_deserialize(base::JsonText& reader) {
  return sql_row_expr_json_reader().read(reader);
}

base::Result<RowExpr> sql_row_expr_from_json_text(std::string_view text) {
  return base::read_json_text(text, sql_row_expr_json_reader(), base::JsonInput::Text);
}

int sql_json_text_depth(std::string_view text) noexcept {
  int depth = 0;
  int deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace quorvyn::sql
