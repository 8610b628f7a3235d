#include "sql/parser/drop.h"

#include <fmt/format.h>

#include "sql/ast/render.h"
#include "sql/ast/walk.h"

namespace quorvyn::sql {
namespace drop_detail {

constexpr std::string_view kViewExplanation =
    "a view body must be a single-source SELECT of columns and/or aggregates, with an optional WHERE, GROUP BY, "
    "HAVING and ORDER BY ... LIMIT, e.g. CREATE VIEW v AS SELECT dept, COUNT(*) FROM t GROUP BY dept";

// Strips one stored column text in place; false (with the message) on failure.
bool strip_in_place(std::string_view q, std::string& text, std::string& failure) {
  auto r = strip_view_qualifier(q, text);
  if (!r.ok) {
    failure = std::move(r.text);
    return false;
  }
  text = std::move(r.text);
  return true;
}

}  // namespace drop_detail

base::Result<bool> parse_if_exists(SqlParser& p) {
  if (!p.peek_keyword("if")) return false;
  p.advance();
  if (auto st = p.expect_keyword("exists"); !st) return base::fail(st.error());
  return true;
}

base::Result<bool> parse_if_not_exists(SqlParser& p) {
  if (!p.peek_keyword("if")) return false;
  p.advance();
  if (auto st = p.expect_keyword("not"); !st) return base::fail(st.error());
  if (auto st = p.expect_keyword("exists"); !st) return base::fail(st.error());
  return true;
}

DropObjectKind parse_drop_object_kind(SqlParser& p) {
  DropObjectKind kind = DropObjectKind::Database;
  if (p.peek_keyword("schema")) kind = DropObjectKind::Schema;
  if (p.peek_keyword("type")) kind = DropObjectKind::Type;
  p.advance();
  return kind;
}

base::Status parse_drop_trailer(SqlParser& p, std::string_view kind_text) {
  if (p.peek_keyword("restrict")) {
    p.advance();
  } else if (p.peek_keyword("cascade")) {
    return base::fail(SqlParser::syntax_error(fmt::format(
        "DROP {0} ... CASCADE runs as a statement of its own, not inside a script: it drops the dependants first, "
        "then the {0}",
        kind_text)));
  }
  return {};
}

base::Result<SqlStatement> parse_drop(SqlParser& p) {
  if (auto st = p.expect_keyword("drop"); !st) return base::fail(st.error());
  if (p.peek_keyword("view")) {
    p.advance();
    auto if_exists = parse_if_exists(p);
    if (!if_exists) return base::fail(if_exists.error());
    auto name = p.parse_dotted_name_lenient();
    if (!name) return base::fail(name.error());
    if (auto st = parse_drop_trailer(p, "VIEW"); !st) return base::fail(st.error());
    return SqlStatement{DropView{std::move(*name), *if_exists}};
  }
  if (p.peek_keyword("index")) {
    p.advance();
    auto if_exists = parse_if_exists(p);
    if (!if_exists) return base::fail(if_exists.error());
    auto name = p.expect_identifier();
    if (!name) return base::fail(name.error());
    if (auto st = parse_drop_trailer(p, "INDEX"); !st) return base::fail(st.error());
    return SqlStatement{DropIndex{std::move(*name), *if_exists}};
  }
  if (p.peek_keyword("table")) {
    p.advance();
    auto if_exists = parse_if_exists(p);
    if (!if_exists) return base::fail(if_exists.error());
    auto name = p.parse_dotted_name_lenient();
    if (!name) return base::fail(name.error());
    if (auto st = parse_drop_trailer(p, "TABLE"); !st) return base::fail(st.error());
    return SqlStatement{DropTable{std::move(*name), *if_exists}};
  }
  if (p.peek_keyword("trigger")) {
    return base::fail(SqlParser::syntax_error(fmt::format("DROP {}", kSqlTriggerRefusal)));
  }
  if (p.peek_keyword("materialized")) {
    return base::fail(SqlParser::syntax_error(fmt::format("DROP {}", kSqlMaterializedRefusal)));
  }
  if (p.peek_keyword("type") || p.peek_keyword("schema") || p.peek_keyword("database")) {
    DropObject obj;
    obj.kind = parse_drop_object_kind(p);
    auto if_exists = parse_if_exists(p);
    if (!if_exists) return base::fail(if_exists.error());
    obj.if_exists = *if_exists;
    auto name = p.expect_identifier();
    if (!name) return base::fail(name.error());
    obj.name = std::move(*name);
    if (p.peek_keyword("cascade")) {
      p.advance();
      obj.cascade = true;
    } else if (p.peek_keyword("restrict")) {
      p.advance();
    }
    return SqlStatement{std::move(obj)};
  }
  return base::fail(SqlParser::syntax_error("expected DROP TABLE, VIEW, INDEX, TYPE, SCHEMA or DATABASE"));
}

StrippedColumn strip_view_qualifier(std::string_view qualifier, std::string_view text) {
  const auto dot = text.find('.');
  if (dot == std::string_view::npos) return {true, std::string(text)};
  const std::string_view q = text.substr(0, dot);
  if (q != qualifier) {
    return {false, fmt::format("unknown table qualifier `{}` in `{}` (expected `{}`)", q, text, qualifier)};
  }
  return {true, std::string(text.substr(dot + 1))};
}

ViewBodyResult check_view_body(Select select) {
  using drop_detail::kViewExplanation;
  using drop_detail::strip_in_place;
  if (!select.joins.empty()) {
    return fmt::format(
        "a JOIN in a view body is not supported in this release: the view is expanded into the statement that "
        "references it, and a joined body has no single source to expand into; {}",
        kViewExplanation);
  }
  if (!select.from) return fmt::format("a view body must select FROM a table or another view; {}", kViewExplanation);
  auto* items = std::get_if<Projection::Items>(&select.projection.kind);
  if (items != nullptr) {
    for (const auto& it : items->items) {
      if (std::holds_alternative<WindowCall>(it.item.item)) {
        return fmt::format(
            "a window function in a view body is not supported in this release: its value depends on the whole "
            "result, which the referencing statement's WHERE would change after the fact; {}",
            kViewExplanation);
      }
    }
    for (const auto& it : items->items) {
      const auto* agg = std::get_if<Aggregate>(&it.item.item);
      if (agg != nullptr && agg->func == AggFunc::Avg) {
        return fmt::format(
            "{} in a view body is not supported in this release: a view body with an aggregate is materialized as a "
            "derived table and the outer statement compares against its values, but this engine has no "
            "floating-point value type to hold a mean, so the column would be text and an outer comparison against "
            "it would compare lexically; use SUM and COUNT and divide in the caller; {}",
            sql_render_aggregate_call(*agg), kViewExplanation);
      }
    }
  }
  if (select.having && select.group_by.empty()) {
    return fmt::format("HAVING without GROUP BY in a view body is not supported: {}", kViewExplanation);
  }
  if (!select.order_by.empty() && !select.limit) {
    return std::string(
        "ORDER BY without LIMIT in a view body is not supported in this release: a view is an unordered set of "
        "rows, so an ordering the outer statement is free to replace names nothing; write ORDER BY on the statement "
        "that selects from the view, or add a LIMIT (ORDER BY ... LIMIT is stored, because the ordering is what "
        "chooses the rows kept)");
  }
  if (select.filter) {
    for (const auto& conj : select.filter->disjuncts) {
      if (!conj.subqueries.empty()) {
        return fmt::format(
            "a subquery in a view body's WHERE is not supported in this release: it is evaluated once per statement, "
            "and the referencing statement would re-evaluate it against its own rewritten query; {}",
            kViewExplanation);
      }
    }
  }
  const std::string q = select.from_alias ? *select.from_alias : *select.from;
  std::string failure;
  if (auto* cols = std::get_if<Projection::Columns>(&select.projection.kind)) {
    for (auto& name : cols->names) {
      if (!strip_in_place(q, name, failure)) return failure;
    }
  } else if (items != nullptr) {
    for (auto& it : items->items) {
      if (auto* c = std::get_if<SelectItem::Column>(&it.item.item)) {
        if (!strip_in_place(q, c->name, failure)) return failure;
      } else if (auto* a = std::get_if<Aggregate>(&it.item.item)) {
        if (a->column && !strip_in_place(q, *a->column, failure)) return failure;
      } else if (auto* e = std::get_if<SelectItem::Expr>(&it.item.item)) {
        return fmt::format(
            "the expression `{}` is not supported in a view body in this release: referencing a view rewrites its "
            "projection into the referencing statement, and an expression cannot be substituted into that "
            "statement's WHERE, GROUP BY or ORDER BY — compute the expression in the statement that reads the view "
            "instead",
            sql_expr_to_sql(e->expr));
      }
    }
  }
  if (select.filter) {
    for (auto& conj : select.filter->disjuncts) {
      for (auto& pred : conj.predicates) {
        if (pred.expr) {
          if (auto err = sql_view_expr_strip_source(*pred.expr, q)) return *err;
          pred.column = sql_expr_to_sql(*pred.expr);
        } else if (!strip_in_place(q, pred.column, failure)) {
          return failure;
        }
      }
    }
  }
  for (auto& g : select.group_by) {
    if (!strip_in_place(q, g, failure)) return failure;
  }
  if (select.having && select.having->agg.column) {
    if (!strip_in_place(q, *select.having->agg.column, failure)) return failure;
  }
  for (auto& key : select.order_by) {
    if (auto* n = std::get_if<OrderTarget::Name>(&key.target.target)) {
      if (!strip_in_place(q, n->name, failure)) return failure;
    }
  }
  select.from_alias.reset();
  return select;
}

}  // namespace quorvyn::sql
