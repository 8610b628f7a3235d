#include <gtest/gtest.h>

#include "ddl_test_util.h"

namespace quorvyn::sql {
namespace {

using ddl_testing::alter_table;
using ddl_testing::error_of;
using A = AlterAction;

ColumnDef int_column(std::string name) {
  ColumnDef c;
  c.name = std::move(name);
  c.ty = SqlType::Int;
  return c;
}

TEST(AlterTableParser, AcceptedActions) {
  ColumnDef c_not_null = int_column("c");
  c_not_null.not_null = true;
  c_not_null.default_value = SqlValue::from_int(0);
  ColumnDef c_unique = int_column("c");
  c_unique.unique = true;
  ColumnType bigint;
  bigint.ty = SqlType::BigInt;
  ColumnType text;
  text.ty = SqlType::Text;
  const RowExpr c_gt_0 = RowExpr::compare(RowExpr::column("c"), CompareOp::Gt, RowExpr::value(SqlValue::from_int(0)));

  struct Case {
    const char* sql;
    std::string table;
    AlterAction action;
  };
  const Case cases[] = {
      {"ALTER TABLE s.t ADD c INT", "s.t", {A::AddColumn{int_column("c")}}},
      {"alter table t add column c INT NOT NULL DEFAULT 0", "t", {A::AddColumn{c_not_null}}},
      {"ALTER TABLE t ADD COLUMN c INT UNIQUE", "t", {A::AddColumn{c_unique}}},
      {"ALTER TABLE t ADD CHECK (c > 0)", "t", {A::AddCheck{{std::nullopt, c_gt_0}}}},
      {"ALTER TABLE t ADD CONSTRAINT pos CHECK (c > 0)", "t", {A::AddCheck{{"pos", c_gt_0}}}},
      {"ALTER TABLE t ADD FOREIGN KEY (a) REFERENCES p (id)",
       "t",
       {A::AddForeignKey{
           {"a_fkey", "a", "p", "id", ReferentialAction::NoAction, ReferentialAction::NoAction, false, false}}}},
      {"ALTER TABLE t ADD CONSTRAINT f FOREIGN KEY (a) REFERENCES p (id) ON DELETE SET NULL DEFERRABLE",
       "t",
       {A::AddForeignKey{{"f", "a", "p", "id", ReferentialAction::SetNull, ReferentialAction::NoAction, true, false}}}},
      {"ALTER TABLE t ADD CONSTRAINT u1 UNIQUE (a, b)", "t", {A::AddUnique{"u1", {"a", "b"}}}},
      {"ALTER TABLE t ADD UNIQUE (a)", "t", {A::AddUnique{std::nullopt, {"a"}}}},
      {"ALTER TABLE t ALTER COLUMN c SET NOT NULL", "t", {A::SetNotNull{"c"}}},
      {"ALTER TABLE t ALTER c DROP NOT NULL", "t", {A::DropNotNull{"c"}}},
      {"ALTER TABLE t RENAME a TO b", "t", {A::RenameColumn{"a", "b"}}},
      {"ALTER TABLE t RENAME COLUMN a TO b", "t", {A::RenameColumn{"a", "b"}}},
      {"ALTER TABLE t RENAME TO s.u", "t", {A::RenameTable{"s.u"}}},
      {"ALTER TABLE t DROP c", "t", {A::DropColumn{"c", false}}},
      {"ALTER TABLE t DROP COLUMN IF EXISTS c RESTRICT", "t", {A::DropColumn{"c", true}}},
      {"ALTER TABLE t ALTER c SET DATA TYPE BIGINT", "t", {A::AlterType{"c", bigint, std::nullopt}}},
      {"ALTER TABLE t ALTER COLUMN c TYPE BIGINT", "t", {A::AlterType{"c", bigint, std::nullopt}}},
      {"ALTER TABLE t ALTER COLUMN c TYPE TEXT USING c || 'x'",
       "t",
       {A::AlterType{"c", text, RowExpr::concat(RowExpr::column("c"), RowExpr::value(SqlValue::from_text("x")))}}},
      {"ALTER TABLE t ALTER c SET DEFAULT 5", "t", {A::SetDefault{"c", SqlValue::from_int(5)}}},
      {"ALTER TABLE t ALTER c SET DEFAULT -5", "t", {A::SetDefault{"c", SqlValue::from_int(-5)}}},
      {"ALTER TABLE t ALTER COLUMN c SET DEFAULT NULL", "t", {A::SetDefault{"c", SqlValue::null()}}},
      {"ALTER TABLE t ALTER COLUMN c DROP DEFAULT", "t", {A::SetDefault{"c", std::nullopt}}},
      {"ALTER TABLE t DROP CONSTRAINT c1", "t", {A::DropConstraint{"c1", false}}},
      {"ALTER TABLE t DROP CONSTRAINT IF EXISTS c1", "t", {A::DropConstraint{"c1", true}}},
  };
  for (const auto& c : cases) {
    auto a = alter_table(c.sql);
    ASSERT_TRUE(a) << c.sql << ": " << a.error().message();
    EXPECT_EQ(a->table, c.table) << c.sql;
    EXPECT_EQ(a->action, c.action) << c.sql;
  }

  // The variant order is the action code.
  EXPECT_EQ(alter_table("ALTER TABLE t DROP CONSTRAINT c1")->action.kind.index(), 11u);
  EXPECT_EQ(alter_table("ALTER TABLE t ALTER c TYPE INT")->action.kind.index(), 9u);

  // A trailing token is the caller's to report.
  auto p = ddl_testing::parser_for("ALTER TABLE t DROP COLUMN c; SELECT");
  ASSERT_TRUE(sql_parse_alter_table(p));
  EXPECT_TRUE(p.peek_symbol(';'));
}

TEST(AlterTableParser, Refusals) {
  const std::string only_table =
      "syntax error: ALTER TABLE is the only supported ALTER statement: this engine has no databases, schemas, "
      "sequences or roles to alter, and an index is changed by dropping and re-creating it";
  const std::string one_action =
      "syntax error: ALTER TABLE takes one action per statement: every action is validated against the rows already "
      "stored, so a list would validate later actions against a table an earlier one had already changed. Write one "
      "statement per action, inside a BEGIN ... COMMIT script if they must be atomic";
  const std::string primary_key =
      "syntax error: ALTER TABLE `t` ADD PRIMARY KEY is not supported: this dialect requires exactly one PRIMARY KEY "
      "per table, declared at CREATE TABLE, and a row's shard is a hash of its table name and primary key — changing "
      "it would move every row";
  const std::string deferrable =
      "syntax error: DEFERRABLE is not supported here: it applies to FOREIGN KEY constraints in this release. For "
      "other kinds a deferred check has to wait between the statement that provokes it and the commit that runs it, "
      "and the executor has no transaction-scoped state to wait in. Checking immediately is not an approximation of "
      "deferring — it refuses exactly the statements deferral exists to allow — so the syntax is refused instead";
  const std::string not_valid =
      "syntax error: NOT VALID is not supported: it installs a constraint that new writes must satisfy while the rows "
      "already stored go unchecked, and its whole safety rests on being able to see which constraints are "
      "unvalidated. This dialect has no catalog introspection, so an unvalidated constraint would be "
      "indistinguishable from a validated one. Drop the clause — the constraint is then validated against the table, "
      "which is stricter than what was written";
  const std::string add_check =
      "syntax error: a CHECK written beside an added column is not supported: write it as its own `ALTER TABLE s.t "
      "ADD CONSTRAINT <name> CHECK (...)`, which validates it against the rows already stored";
  const std::string alter_column =
      "syntax error: expected SET NOT NULL, DROP NOT NULL, SET DEFAULT <value> or DROP DEFAULT after ALTER COLUMN `c`";
  const std::string actions =
      "syntax error: expected ADD, DROP [COLUMN], DROP CONSTRAINT, ALTER COLUMN or RENAME after ALTER TABLE";
  struct Case {
    const char* sql;
    std::string message;
  };
  const Case cases[] = {
      {"ALTER INDEX i RENAME TO j", only_table},
      {"ALTER SEQUENCE s RESTART", only_table},
      {"ALTER VIEW v RENAME TO w", only_table},
      {"ALTER", only_table},
      {"ALTER TABLE t ADD COLUMN a INT, ADD COLUMN b INT", one_action},
      {"ALTER TABLE t DROP COLUMN a, DROP COLUMN b", one_action},
      {"ALTER TABLE t ADD CONSTRAINT pk PRIMARY KEY (a)", primary_key},
      {"ALTER TABLE t ADD PRIMARY KEY (a)", primary_key},
      {"ALTER TABLE t ADD CONSTRAINT c1 COLUMN x INT", "syntax error: expected CHECK or UNIQUE after CONSTRAINT `c1`"},
      {"ALTER TABLE t ADD FOREIGN KEY (a, b) REFERENCES p (x, y)",
       "syntax error: composite FOREIGN KEY constraints are not supported yet"},
      {"ALTER TABLE t ADD CONSTRAINT u UNIQUE (a) DEFERRABLE", deferrable},
      {"ALTER TABLE t ADD CHECK (a > 0) NOT VALID", not_valid},
      {"ALTER TABLE t ADD FOREIGN KEY (a) REFERENCES p (id) NOT VALID", not_valid},
      {"ALTER TABLE t ADD COLUMN c INT DEFERRABLE", deferrable},
      {"ALTER TABLE t ADD COLUMN c INT INITIALLY DEFERRED", deferrable},
      {"ALTER TABLE t ADD COLUMN c INT NOT VALID", not_valid},
      {"ALTER TABLE s.t ADD COLUMN c INT CHECK (c > 0) REFERENCES p (id)", add_check},
      {"ALTER TABLE t ADD COLUMN c INT REFERENCES p (id)",
       "syntax error: REFERENCES on an added column is not supported: ALTER TABLE `t` cannot add a FOREIGN KEY. "
       "Declare the constraint in CREATE TABLE"},
      {"ALTER TABLE t DROP COLUMN c CASCADE",
       "syntax error: ALTER TABLE ... DROP COLUMN ... CASCADE runs as a statement of its own, not inside a script: it "
       "drops the views and constraints that use the column, then the column"},
      {"ALTER TABLE t DROP IF c", "syntax error: expected `exists`, got Some(Word(\"c\"))"},
      {"ALTER TABLE t ALTER c SET DEFAULT other_col", "syntax error: expected a value, got identifier `other_col`"},
      {"ALTER TABLE t ALTER c RENAME TO d", alter_column},
      {"ALTER TABLE t ALTER COLUMN c", alter_column},
      {"ALTER TABLE t ALTER c SET NULL", "syntax error: expected `not`, got Some(Word(\"NULL\"))"},
      {"ALTER TABLE t ALTER c DROP NOT", "syntax error: expected `null`, got None"},
      {"ALTER TABLE t ALTER c SET DATA BIGINT", "syntax error: expected `type`, got Some(Word(\"BIGINT\"))"},
      {"ALTER TABLE t TRUNCATE", actions},
      {"ALTER TABLE t", actions},
      {"ALTER TABLE t RENAME a b", "syntax error: expected `to`, got Some(Word(\"b\"))"},
      {"ALTER TABLE", "syntax error: expected identifier, got None"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(alter_table(c.sql)), c.message) << c.sql;
  }
}

}  // namespace
}  // namespace quorvyn::sql
