#include "sql/parser/statement/ddl/alter_column.h"

#include <fmt/format.h>

#include "sql/parser/expr.h"
#include "sql/parser/statement/ddl/table.h"
#include "sql/parser/value_types.h"

namespace quorvyn::sql {

base::Result<AlterAction::AddColumn> sql_parse_add_column(SqlParser& p, std::string_view table) {
  std::vector<CheckConstraint> checks;
  std::vector<ForeignKey> foreign_keys;
  auto col = sql_parse_column_def(p, checks, foreign_keys);
  if (!col) return base::fail(col.error());
  if (!checks.empty()) {
    return base::fail(SqlParser::syntax_error(
        fmt::format("a CHECK written beside an added column is not supported: write it as its own `ALTER TABLE {} "
                    "ADD CONSTRAINT <name> CHECK (...)`, which validates it against the rows already stored",
                    table)));
  }
  if (!foreign_keys.empty()) {
    return base::fail(SqlParser::syntax_error(
        fmt::format("REFERENCES on an added column is not supported: ALTER TABLE `{}` cannot add a FOREIGN KEY. "
                    "Declare the constraint in CREATE TABLE",
                    table)));
  }
  if (auto st = sql_refuse_constraint_suffix(p); !st) return base::fail(st.error());
  return AlterAction::AddColumn{std::move(*col)};
}

base::Status sql_refuse_constraint_suffix(const SqlParser& p) {
  if (p.peek_keyword("deferrable") || p.peek_keyword("initially")) {
    return base::fail(SqlParser::syntax_error(
        "DEFERRABLE is not supported here: it applies to FOREIGN KEY constraints in this release. For other kinds a "
        "deferred check has to wait between the statement that provokes it and the commit that runs it, and the "
        "executor has no transaction-scoped state to wait in. Checking immediately is not an approximation of "
        "deferring — it refuses exactly the statements deferral exists to allow — so the syntax is refused instead"));
  }
  if (p.peek_keyword("not")) {
    return base::fail(SqlParser::syntax_error(
        "NOT VALID is not supported: it installs a constraint that new writes must satisfy while the rows already "
        "stored go unchecked, and its whole safety rests on being able to see which constraints are unvalidated. "
        "This dialect has no catalog introspection, so an unvalidated constraint would be indistinguishable from a "
        "validated one. Drop the clause — the constraint is then validated against the table, which is stricter "
        "than what was written"));
  }
  return {};
}

base::Result<AlterAction::AlterType> sql_parse_alter_column_type(SqlParser& p, std::string column) {
  if (auto st = p.expect_keyword("type"); !st) return base::fail(st.error());
  auto ty = parse_column_type(p);
  if (!ty) return base::fail(ty.error());
  AlterAction::AlterType out{std::move(column), std::move(*ty), std::nullopt};
  if (p.peek_keyword("using")) {
    p.advance();
    auto e = parse_expr(p);
    if (!e) return base::fail(e.error());
    out.using_expr = std::move(*e);
  }
  return out;
}

}  // namespace quorvyn::sql
