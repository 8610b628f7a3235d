#include <gtest/gtest.h>

#include "ddl_test_util.h"
#include "sql/ast/row_expr_json.h"

namespace quorvyn::sql {
namespace {

using ddl_testing::create_table;
using ddl_testing::error_of;

RowExpr col(const char* name) { return RowExpr::column(name); }
RowExpr int_value(std::int64_t v) { return RowExpr::value(SqlValue::from_int(v)); }

ColumnDef column(std::string name, SqlType ty) {
  ColumnDef c;
  c.name = std::move(name);
  c.ty = ty;
  return c;
}

TEST(CreateTableParser, ColumnsAndColumnConstraints) {
  auto t = create_table(
      "CREATE TABLE IF NOT EXISTS app.orders (id INT PRIMARY KEY, name VARCHAR(20) NOT NULL UNIQUE DEFAULT 'x', "
      "code CHAR(3) NULL, price REAL, tags TEXT[], kind mood, qty INT CHECK (qty > 0) DEFAULT 1 DEFAULT 2)");
  ASSERT_TRUE(t) << t.error().message();
  EXPECT_EQ(t->table, "app.orders");
  EXPECT_TRUE(t->if_not_exists);
  EXPECT_TRUE(t->primary_key.empty());  // a column-level key does not fill the table's list
  ASSERT_EQ(t->columns.size(), 7u);

  ColumnDef id = column("id", SqlType::Int);
  id.primary_key = true;
  id.not_null = true;
  EXPECT_EQ(t->columns[0], id);

  ColumnDef name = column("name", SqlType::Text);
  name.max_len = 20;
  name.not_null = true;
  name.unique = true;
  name.default_value = SqlValue::from_text("x");
  EXPECT_EQ(t->columns[1], name);

  ColumnDef code = column("code", SqlType::Text);
  code.max_len = 3;
  code.fixed_len = true;
  EXPECT_EQ(t->columns[2], code);

  ColumnDef price = column("price", SqlType::Double);
  price.single = true;
  EXPECT_EQ(t->columns[3], price);

  ColumnDef tags = column("tags", SqlType::Json);
  tags.array_of = SqlType::Text;
  EXPECT_EQ(t->columns[4], tags);

  EXPECT_EQ(t->columns[5].user_type, std::optional<std::string>("mood"));

  ColumnDef qty = column("qty", SqlType::Int);
  qty.default_value = SqlValue::from_int(2);  // the later DEFAULT wins
  EXPECT_EQ(t->columns[6], qty);
  ASSERT_EQ(t->checks.size(), 1u);
  EXPECT_EQ(t->checks[0], (CheckConstraint{std::nullopt, RowExpr::compare(col("qty"), CompareOp::Gt, int_value(0))}));
}

TEST(CreateTableParser, NegativeNumbersAreLiteralDefaults) {
  auto t = create_table("CREATE TABLE t (a INT DEFAULT -1, b DOUBLE DEFAULT -2.5, c DECIMAL DEFAULT -0.50)");
  ASSERT_TRUE(t) << t.error().message();
  ASSERT_EQ(t->columns.size(), 3u);
  EXPECT_EQ(t->columns[0].default_value, SqlValue::from_int(-1));
  EXPECT_EQ(sql_value_display(*t->columns[1].default_value), sql_value_display(SqlValue::from_finite_double(-2.5)));
  EXPECT_EQ(sql_value_display(*t->columns[2].default_value), "-0.50");
}

TEST(CreateTableParser, CompositePrimaryKeyAddsHiddenColumn) {
  auto t = create_table("CREATE TABLE t (a INT, b TEXT, c INT, PRIMARY KEY (b, a))");
  ASSERT_TRUE(t) << t.error().message();
  EXPECT_EQ(t->primary_key, (std::vector<std::string>{"b", "a"}));
  ASSERT_EQ(t->columns.size(), 4u);
  EXPECT_TRUE(t->columns[0].not_null);
  EXPECT_TRUE(t->columns[1].not_null);
  EXPECT_FALSE(t->columns[2].not_null);
  EXPECT_FALSE(t->columns[0].primary_key);

  ColumnDef pk = column("__pk", SqlType::Text);
  pk.primary_key = true;
  pk.not_null = true;
  std::vector<RowExpr> args;
  args.push_back(col("b"));
  args.push_back(col("a"));
  pk.generated = RowExpr::cast(RowExpr::call(ScalarFunc::JsonBuildArray, std::move(args)), SqlType::Text);
  EXPECT_EQ(t->columns[3], pk);

  // One key column names the column itself; the same column twice is one key.
  auto one = create_table("CREATE TABLE t (a INT PRIMARY KEY, b INT, PRIMARY KEY (a))");
  ASSERT_TRUE(one) << one.error().message();
  EXPECT_EQ(one->columns.size(), 2u);
  EXPECT_TRUE(one->columns[0].primary_key);
  auto table_level = create_table("CREATE TABLE t (a INT, b INT, PRIMARY KEY (b))");
  ASSERT_TRUE(table_level);
  EXPECT_TRUE(table_level->columns[1].primary_key);
  EXPECT_FALSE(table_level->columns[1].not_null);  // as written
}

TEST(CreateTableParser, CompositeForeignKeysShareOneHiddenColumn) {
  auto t = create_table(
      "CREATE TABLE c (x INT, y INT, FOREIGN KEY (x, y) REFERENCES p (a, b) ON DELETE CASCADE, "
      "CONSTRAINT second FOREIGN KEY (x, y) REFERENCES q (m, n), "
      "z INT REFERENCES r (id) DEFERRABLE INITIALLY DEFERRED NOT NULL)");
  ASSERT_TRUE(t) << t.error().message();
  ASSERT_EQ(t->columns.size(), 4u);
  EXPECT_EQ(t->columns[2].name, "z");
  EXPECT_TRUE(t->columns[2].not_null);

  ColumnDef hidden = t->columns[3];
  EXPECT_EQ(hidden.name, "__fk__x__y");
  EXPECT_EQ(hidden.ty, SqlType::Text);
  EXPECT_FALSE(hidden.primary_key || hidden.not_null || hidden.unique);
  ASSERT_TRUE(hidden.generated);
  EXPECT_EQ(
      sql_row_expr_to_json_text(*hidden.generated),
      sql_row_expr_to_json_text(RowExpr{RowExpr::Case{
          {CaseBranch{RowExpr::or_(RowExpr::compare(col("x"), CompareOp::IsNull, RowExpr::value(SqlValue::null())),
                                   RowExpr::compare(col("y"), CompareOp::IsNull, RowExpr::value(SqlValue::null()))),
                      RowExpr::cast(RowExpr::value(SqlValue::null()), SqlType::Text)}},
          Box<RowExpr>(sql_composite_key_expr({"x", "y"}))}}));

  // Column-level references come first, then the composite keys in order.
  ASSERT_EQ(t->foreign_keys.size(), 3u);
  EXPECT_EQ(t->foreign_keys[0], (ForeignKey{"z_fkey", "z", "r", "id", ReferentialAction::NoAction,
                                            ReferentialAction::NoAction, true, true}));
  EXPECT_EQ(t->foreign_keys[1], (ForeignKey{"__fk__x__y_fkey", "__fk__x__y", "p", "__pk", ReferentialAction::Cascade,
                                            ReferentialAction::NoAction, false, false}));
  EXPECT_EQ(t->foreign_keys[2], (ForeignKey{"second", "__fk__x__y", "q", "__pk", ReferentialAction::NoAction,
                                            ReferentialAction::NoAction, false, false}));
}

TEST(CreateTableParser, ForeignKeyActionsAndDeferrability) {
  struct Case {
    const char* clause;
    ReferentialAction on_delete;
    ReferentialAction on_update;
    bool deferrable;
    bool initially_deferred;
  };
  using RA = ReferentialAction;
  const Case cases[] = {
      {"", RA::NoAction, RA::NoAction, false, false},
      {"ON DELETE NO ACTION ON UPDATE RESTRICT", RA::NoAction, RA::Restrict, false, false},
      {"ON UPDATE SET NULL ON DELETE SET DEFAULT", RA::SetDefault, RA::SetNull, false, false},
      {"ON DELETE CASCADE DEFERRABLE", RA::Cascade, RA::NoAction, true, false},
      {"DEFERRABLE INITIALLY DEFERRED INITIALLY IMMEDIATE", RA::NoAction, RA::NoAction, true, false},
      {"DEFERRABLE NOT DEFERRABLE", RA::NoAction, RA::NoAction, false, false},
  };
  for (const auto& c : cases) {
    const std::string sql =
        fmt::format("CREATE TABLE t (a INT, CONSTRAINT f FOREIGN KEY (a) REFERENCES s.p (id) {})", c.clause);
    auto t = create_table(sql);
    ASSERT_TRUE(t) << sql << ": " << t.error().message();
    ASSERT_EQ(t->foreign_keys.size(), 1u);
    EXPECT_EQ(t->foreign_keys[0],
              (ForeignKey{"f", "a", "s.p", "id", c.on_delete, c.on_update, c.deferrable, c.initially_deferred}))
        << sql;
  }
}

TEST(CreateTableParser, UniqueAndCheckTableConstraints) {
  auto t = create_table(
      "CREATE TABLE t (a INT, b INT, UNIQUE (a, b), CONSTRAINT u2 UNIQUE (b) DEFERRABLE INITIALLY DEFERRED, "
      "CONSTRAINT positive CHECK (a > 0 AND b > 0), CHECK (b < 9))");
  ASSERT_TRUE(t) << t.error().message();
  ASSERT_EQ(t->unique_constraints.size(), 2u);
  EXPECT_EQ(t->unique_constraints[0], (UniqueConstraint{std::nullopt, {"a", "b"}, false, false}));
  EXPECT_EQ(t->unique_constraints[1], (UniqueConstraint{"u2", {"b"}, true, true}));
  ASSERT_EQ(t->checks.size(), 2u);
  EXPECT_EQ(t->checks[0].name, std::optional<std::string>("positive"));
  EXPECT_TRUE(t->checks[0].expr.is<RowExpr::And>());
  EXPECT_EQ(t->checks[1].name, std::nullopt);
}

TEST(CreateTableParser, IdentityGeneratedAndRowVersionColumns) {
  struct Case {
    const char* def;
    std::optional<IdentityDef> identity;
  };
  const Case cases[] = {
      {"id BIGINT GENERATED ALWAYS AS IDENTITY (START WITH 100 INCREMENT BY 5)", IdentityDef{true, 100, 5}},
      {"id BIGINT GENERATED BY DEFAULT AS IDENTITY (INCREMENT -2 START 7 START 8)", IdentityDef{false, 8, -2}},
      {"id BIGINT GENERATED ALWAYS AS IDENTITY", IdentityDef{true, std::nullopt, std::nullopt}},
      {"id INT IDENTITY(1, 1)", IdentityDef{false, 1, 1}},
      {"id INT IDENTITY", IdentityDef{false, std::nullopt, std::nullopt}},
      {"id INT AUTO_INCREMENT", IdentityDef{false, std::nullopt, std::nullopt}},
      {"id INT IDENTITY(5, 2) AUTOINCREMENT", IdentityDef{false, 5, 2}},
      {"id SERIAL", IdentityDef{false, std::nullopt, std::nullopt}},
      {"id BIGSERIAL GENERATED ALWAYS AS IDENTITY (START WITH 3)", IdentityDef{true, 3, std::nullopt}},
      {"id INT IDENTITY(1, 1) GENERATED ALWAYS AS IDENTITY", IdentityDef{true, std::nullopt, std::nullopt}},
      {"id INT", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string sql = fmt::format("CREATE TABLE t ({})", c.def);
    auto t = create_table(sql);
    ASSERT_TRUE(t) << sql << ": " << t.error().message();
    EXPECT_EQ(t->columns[0].identity, c.identity) << sql;
  }

  const RowExpr next_version =
      RowExpr{RowExpr::Coalesce{{RowExpr::binary(col("v"), ArithOp::Add, int_value(1)), int_value(1)}}};
  EXPECT_EQ(sql_rowversion_next_expr("v"), next_version);
  for (const char* def : {"v ROWVERSION NOT NULL", "v ROWVERSION GENERATED ALWAYS AS (1) STORED"}) {
    auto t = create_table(fmt::format("CREATE TABLE t ({})", def));
    ASSERT_TRUE(t) << def << ": " << t.error().message();
    EXPECT_EQ(t->columns[0].ty, SqlType::BigInt);
    EXPECT_EQ(t->columns[0].generated, std::optional<RowExpr>(next_version)) << def;
  }

  auto stored = create_table("CREATE TABLE t (a INT, t2 INT GENERATED ALWAYS AS (a + 1) STORED)");
  auto virt = create_table("CREATE TABLE t (a INT, t2 INT AS (a + 1) VIRTUAL)");
  ASSERT_TRUE(stored && virt);
  EXPECT_EQ(stored->columns[1].generated,
            std::optional<RowExpr>(RowExpr::binary(col("a"), ArithOp::Add, int_value(1))));
  EXPECT_EQ(*stored, *virt);
}

TEST(CreateTableParser, Refusals) {
  const std::string clock_tail =
      " is not supported for column `created`: a default that reads the clock is evaluated again when the statement "
      "is replayed for replication or point-in-time recovery, so the replica would hold a different instant than the "
      "primary. Supply the value in the INSERT instead";
  const std::string identity_options =
      "syntax error: an identity column takes START WITH and INCREMENT BY in this release";
  struct Case {
    const char* sql;
    std::string message;
  };
  const Case cases[] = {
      {"CREATE TABLE t (a INT PRIMARY KEY, b INT, PRIMARY KEY (b))", "syntax error: a table has one PRIMARY KEY"},
      {"CREATE TABLE t (a INT PRIMARY KEY, b INT, PRIMARY KEY (a, b))", "syntax error: a table has one PRIMARY KEY"},
      {"CREATE TABLE t (a INT, PRIMARY KEY (x))", "syntax error: key column `x` is not a column of this table"},
      {"CREATE TABLE t (a INT, FOREIGN KEY (a, y) REFERENCES p (m, n))",
       "syntax error: key column `y` is not a column of this table"},
      {"CREATE TABLE c (x INT, y INT, FOREIGN KEY (x, y) REFERENCES p (a))",
       "syntax error: composite FOREIGN KEY (x, y) names 2 columns but REFERENCES p (a) names 1"},
      {"CREATE TABLE t (a INT REFERENCES p)",
       "syntax error: REFERENCES p needs the referenced column, as `REFERENCES p(<column>)`"},
      {"CREATE TABLE t (a INT REFERENCES p (x, y))", "syntax error: composite REFERENCES is not supported yet"},
      {"CREATE TABLE t (a INT REFERENCES p (id) ON DELETE CASCADE ON DELETE SET NULL)",
       "syntax error: ON DELETE is given twice for the same FOREIGN KEY"},
      {"CREATE TABLE t (a INT REFERENCES p (id) ON UPDATE CASCADE ON UPDATE CASCADE)",
       "syntax error: ON UPDATE is given twice for the same FOREIGN KEY"},
      {"CREATE TABLE t (a INT REFERENCES p (id) ON DELETE DROP)",
       "syntax error: expected CASCADE, RESTRICT, NO ACTION, SET NULL or SET DEFAULT"},
      {"CREATE TABLE t (a INT REFERENCES p (id) ON INSERT CASCADE)",
       "syntax error: expected `update`, got Some(Word(\"INSERT\"))"},
      {"CREATE TABLE t (a INT REFERENCES p (id) INITIALLY DEFERRED)",
       "syntax error: INITIALLY DEFERRED needs DEFERRABLE: a constraint that cannot be deferred cannot start deferred"},
      {"CREATE TABLE t (a INT REFERENCES p (id) DEFERRABLE ON DELETE CASCADE)",
       "syntax error: expected `,` or `)`, got Some(Word(\"ON\"))"},
      {"CREATE TABLE t (a INT REFERENCES p (id) INITIALLY LATER)",
       "syntax error: expected `immediate`, got Some(Word(\"LATER\"))"},
      {"CREATE TABLE t (a INT, CONSTRAINT pk PRIMARY KEY (a))",
       "syntax error: named PRIMARY KEY constraints are not supported yet"},
      {"CREATE TABLE t (a INT, CONSTRAINT u UNIQUE (a) INITIALLY DEFERRED)",
       "syntax error: INITIALLY DEFERRED needs DEFERRABLE"},
      {"CREATE TABLE t (a INT CONSTRAINT nn NOT NULL)",
       "syntax error: expected `,` or `)`, got Some(Word(\"CONSTRAINT\"))"},
      {"CREATE TABLE t (a INT, CONSTRAINT c1 a INT)", "syntax error: expected `check`, got Some(Word(\"a\"))"},
      {"CREATE TABLE t (id INT GENERATED ALWAYS AS IDENTITY (START 1, INCREMENT 1))", identity_options},
      {"CREATE TABLE t (id INT GENERATED ALWAYS AS IDENTITY (MINVALUE 1))", identity_options},
      {"CREATE TABLE t (id INT GENERATED ALWAYS AS IDENTITY ())", identity_options},
      {"CREATE TABLE t (id INT GENERATED ALWAYS AS IDENTITY (START WITH x))",
       "syntax error: START WITH takes a whole number, got Some(Word(\"x\"))"},
      {"CREATE TABLE t (id INT IDENTITY(1))", "syntax error: expected `,`, got Some(Sym(')'))"},
      {"CREATE TABLE t (id INT IDENTITY(a, 1))",
       "syntax error: IDENTITY seed takes a whole number, got Some(Word(\"a\"))"},
      {"CREATE TABLE t (a INT, t2 INT GENERATED BY DEFAULT AS (a + 1) STORED)",
       "syntax error: GENERATED BY DEFAULT is written with AS IDENTITY; a computed column is GENERATED ALWAYS AS "
       "(expr) STORED"},
      {"CREATE TABLE t (a INT, t2 INT AS (a + 1))", "syntax error: expected `stored`, got Some(Sym(')'))"},
      {"CREATE TABLE t (a INT GENERATED SOMETIMES AS (1) STORED)",
       "syntax error: expected `always`, got Some(Word(\"SOMETIMES\"))"},
      {"CREATE TABLE t (created TIMESTAMP DEFAULT now())", "syntax error: `DEFAULT NOW`" + clock_tail},
      {"CREATE TABLE t (created TIMESTAMP DEFAULT current_timestamp)",
       "syntax error: `DEFAULT CURRENT_TIMESTAMP`" + clock_tail},
      {"CREATE TABLE t (created DATE DEFAULT Current_Date)", "syntax error: `DEFAULT CURRENT_DATE`" + clock_tail},
      {"CREATE TABLE t (a INT DEFAULT (1))", "syntax error: DEFAULT for column `a` must be a literal value"},
      {"CREATE TABLE t (a INT DEFAULT b)", "syntax error: DEFAULT for column `a` must be a literal value"},
      {"CREATE TABLE t (a INT DEFAULT - b)", "syntax error: DEFAULT for column `a` must be a literal value"},
      {"CREATE TABLE t (a INT,)", "syntax error: expected identifier, got Some(Sym(')'))"},
      {"CREATE TABLE t (check INT)", "syntax error: expected `(`, got Some(Word(\"INT\"))"},
      {"CREATE TABLE t (a INT, UNIQUE (a b))", "syntax error: expected `,` or `)` in UNIQUE, got Some(Word(\"b\"))"},
      {"CREATE TABLE t (a INT, UNIQUE ())", "syntax error: expected identifier, got Some(Sym(')'))"},
      {"CREATE TABLE t (a INT PRIMARY)", "syntax error: expected `key`, got Some(Sym(')'))"},
      {"CREATE TABLE t a INT", "syntax error: expected `(`, got Some(Word(\"a\"))"},
      {"CREATE TABLE t (a INT", "syntax error: expected `,` or `)`, got None"},
      {"CREATE TABLE t (a)", "syntax error: expected a type, got Some(Sym(')'))"},
  };
  for (const auto& c : cases) {
    auto t = create_table(c.sql);
    EXPECT_EQ(error_of(t), c.message) << c.sql;
    if (!t) {
      EXPECT_EQ(t.error().kind(), base::EngineError::Kind::InvalidRequest);
    }
  }
}

// Crafted nesting in a CHECK or a generated column stops at the expression
// depth bound instead of exhausting the stack.
TEST(CreateTableParser, DeepExpressionsAreBounded) {
  const std::string deep = std::string(500, '(') + "a" + std::string(500, ')');
  for (const std::string& sql :
       {"CREATE TABLE t (a INT CHECK (" + deep + " > 0))", "CREATE TABLE t (a INT, b INT AS (" + deep + ") STORED)"}) {
    EXPECT_EQ(error_of(create_table(sql)),
              "syntax error: expression is nested too deeply: at most 64 levels of nesting are supported");
  }
}

}  // namespace
}  // namespace quorvyn::sql
