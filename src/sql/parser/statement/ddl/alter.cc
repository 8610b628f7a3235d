#include "sql/parser/statement/ddl/alter.h"

#include <fmt/format.h>

#include "sql/parser/expr.h"
#include "sql/parser/statement/ddl/alter_column.h"
#include "sql/parser/statement/ddl/table.h"

namespace quorvyn::sql {
namespace ddl_alter_detail {

base::EngineError syntax(std::string_view msg) { return SqlParser::syntax_error(msg); }

// IF EXISTS after DROP [COLUMN] / DROP CONSTRAINT.
base::Result<bool> read_if_exists(SqlParser& p) {
  if (!p.peek_keyword("if")) return false;
  p.advance();
  if (auto st = p.expect_keyword("exists"); !st) return base::fail(st.error());
  return true;
}

base::Result<AlterAction> read_add(SqlParser& p, const std::string& table) {
  p.advance();  // ADD
  std::optional<std::string> name;
  if (p.peek_keyword("constraint")) {
    p.advance();
    auto n = p.expect_identifier();
    if (!n) return base::fail(n.error());
    name = std::move(*n);
  } else if (p.peek_keyword("column")) {
    p.advance();
    auto add = sql_parse_add_column(p, table);
    if (!add) return base::fail(add.error());
    return AlterAction{std::move(*add)};
  }
  if (p.peek_keyword("check")) {
    p.advance();
    auto e = sql_parse_paren_expr(p);
    if (!e) return base::fail(e.error());
    if (auto st = sql_refuse_constraint_suffix(p); !st) return base::fail(st.error());
    return AlterAction{AlterAction::AddCheck{CheckConstraint{std::move(name), std::move(*e)}}};
  }
  if (p.peek_keyword("primary")) {
    return base::fail(syntax(fmt::format(
        "ALTER TABLE `{}` ADD PRIMARY KEY is not supported: this dialect requires exactly one PRIMARY KEY per table, "
        "declared at CREATE TABLE, and a row's shard is a hash of its table name and primary key — changing it would "
        "move every row",
        table)));
  }
  if (p.peek_keyword("foreign")) {
    p.advance();
    if (auto st = p.expect_keyword("key"); !st) return base::fail(st.error());
    auto cols = sql_parse_name_list(p, "FOREIGN KEY");
    if (!cols) return base::fail(cols.error());
    if (cols->size() > 1) return base::fail(syntax("composite FOREIGN KEY constraints are not supported yet"));
    auto fk = sql_parse_references(p, std::move(name), std::move(cols->front()));
    if (!fk) return base::fail(fk.error());
    if (auto st = sql_refuse_constraint_suffix(p); !st) return base::fail(st.error());
    return AlterAction{AlterAction::AddForeignKey{std::move(*fk)}};
  }
  if (p.peek_keyword("unique")) {
    p.advance();
    auto cols = sql_parse_name_list(p, "UNIQUE");
    if (!cols) return base::fail(cols.error());
    if (auto st = sql_refuse_constraint_suffix(p); !st) return base::fail(st.error());
    return AlterAction{AlterAction::AddUnique{std::move(name), std::move(*cols)}};
  }
  if (name) return base::fail(syntax(fmt::format("expected CHECK or UNIQUE after CONSTRAINT `{}`", *name)));
  auto add = sql_parse_add_column(p, table);
  if (!add) return base::fail(add.error());
  return AlterAction{std::move(*add)};
}

base::Result<AlterAction> read_drop(SqlParser& p) {
  p.advance();  // DROP
  if (p.peek_keyword("constraint")) {
    p.advance();
    auto if_exists = read_if_exists(p);
    if (!if_exists) return base::fail(if_exists.error());
    auto name = p.expect_identifier();
    if (!name) return base::fail(name.error());
    return AlterAction{AlterAction::DropConstraint{std::move(*name), *if_exists}};
  }
  if (p.peek_keyword("column")) p.advance();
  auto if_exists = read_if_exists(p);
  if (!if_exists) return base::fail(if_exists.error());
  auto column = p.expect_identifier();
  if (!column) return base::fail(column.error());
  if (p.peek_keyword("restrict")) {
    p.advance();
  } else if (p.peek_keyword("cascade")) {
    return base::fail(
        syntax("ALTER TABLE ... DROP COLUMN ... CASCADE runs as a statement of its own, not inside a script: it drops "
               "the views and constraints that use the column, then the column"));
  }
  return AlterAction{AlterAction::DropColumn{std::move(*column), *if_exists}};
}

base::Result<AlterAction> alter_type(SqlParser& p, std::string column) {
  auto t = sql_parse_alter_column_type(p, std::move(column));
  if (!t) return base::fail(t.error());
  return AlterAction{std::move(*t)};
}

base::Result<AlterAction> read_alter_column(SqlParser& p) {
  p.advance();  // ALTER
  if (p.peek_keyword("column")) p.advance();
  auto column = p.expect_identifier();
  if (!column) return base::fail(column.error());
  if (p.peek_keyword("set")) {
    p.advance();
    if (p.peek_keyword("default")) {
      p.advance();
      auto v = sql_at_negative_number(p) ? sql_parse_negative_number(p) : parse_value(p);
      if (!v) return base::fail(v.error());
      return AlterAction{AlterAction::SetDefault{std::move(*column), std::move(*v)}};
    }
    if (p.peek_keyword("data")) {
      p.advance();
      return alter_type(p, std::move(*column));
    }
    if (auto st = p.expect_keyword("not"); !st) return base::fail(st.error());
    if (auto st = p.expect_keyword("null"); !st) return base::fail(st.error());
    return AlterAction{AlterAction::SetNotNull{std::move(*column)}};
  }
  if (p.peek_keyword("drop")) {
    p.advance();
    if (p.peek_keyword("default")) {
      p.advance();
      return AlterAction{AlterAction::SetDefault{std::move(*column), std::nullopt}};
    }
    if (auto st = p.expect_keyword("not"); !st) return base::fail(st.error());
    if (auto st = p.expect_keyword("null"); !st) return base::fail(st.error());
    return AlterAction{AlterAction::DropNotNull{std::move(*column)}};
  }
  if (p.peek_keyword("type")) return alter_type(p, std::move(*column));
  return base::fail(syntax(fmt::format(
      "expected SET NOT NULL, DROP NOT NULL, SET DEFAULT <value> or DROP DEFAULT after ALTER COLUMN `{}`", *column)));
}

base::Result<AlterAction> read_rename(SqlParser& p) {
  p.advance();  // RENAME
  if (p.peek_keyword("column")) {
    p.advance();
  } else if (p.peek_keyword("to")) {
    p.advance();
    auto to = p.parse_dotted_name_lenient();
    if (!to) return base::fail(to.error());
    return AlterAction{AlterAction::RenameTable{std::move(*to)}};
  }
  auto from = p.expect_identifier();
  if (!from) return base::fail(from.error());
  if (auto st = p.expect_keyword("to"); !st) return base::fail(st.error());
  auto to = p.expect_identifier();
  if (!to) return base::fail(to.error());
  return AlterAction{AlterAction::RenameColumn{std::move(*from), std::move(*to)}};
}

}  // namespace ddl_alter_detail

base::Result<AlterTable> sql_parse_alter_table(SqlParser& p) {
  using namespace ddl_alter_detail;  // NOLINT: helpers of this file
  if (auto st = p.expect_keyword("alter"); !st) return base::fail(st.error());
  if (!p.peek_keyword("table")) {
    return base::fail(
        syntax("ALTER TABLE is the only supported ALTER statement: this engine has no databases, schemas, sequences "
               "or roles to alter, and an index is changed by dropping and re-creating it"));
  }
  p.advance();
  auto table = p.parse_dotted_name_lenient();
  if (!table) return base::fail(table.error());
  base::Result<AlterAction> action =
      base::fail(syntax("expected ADD, DROP [COLUMN], DROP CONSTRAINT, ALTER COLUMN or RENAME after ALTER TABLE"));
  if (p.peek_keyword("add")) {
    action = read_add(p, *table);
  } else if (p.peek_keyword("drop")) {
    action = read_drop(p);
  } else if (p.peek_keyword("alter")) {
    action = read_alter_column(p);
  } else if (p.peek_keyword("rename")) {
    action = read_rename(p);
  }
  if (!action) return base::fail(action.error());
  if (p.peek_symbol(',')) {
    return base::fail(
        syntax("ALTER TABLE takes one action per statement: every action is validated against the rows already "
               "stored, so a list would validate later actions against a table an earlier one had already changed. "
               "Write one statement per action, inside a BEGIN ... COMMIT script if they must be atomic"));
  }
  return AlterTable{std::move(*table), std::move(*action)};
}

}  // namespace quorvyn::sql
