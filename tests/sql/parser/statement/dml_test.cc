#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <variant>

#include "sql/ast/dml.h"
#include "sql/ast/render.h"
#include "sql/ast/statement.h"
#include "sql/parser/entry.h"
#include "sql/parser/statement/dml/insert.h"
#include "sql/parser/statement/dml/merge.h"
#include "sql/parser/statement/dml/returning.h"
#include "sql/parser/statement/dml/update_delete.h"
#include "sql/parser/statement/where_test_util.h"

namespace quorvyn::sql {
namespace {

// ---- compact text forms of the trees ----

std::string dml_list(const std::vector<std::string>& parts) {
  std::string out = "[";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "," : "") + parts[i];
  return out + "]";
}

std::string dml_assignments(const std::vector<Assignment>& as) {
  std::vector<std::string> parts;
  for (const auto& a : as) parts.push_back(a.column + "=" + sql_expr_to_sql(a.value));
  return dml_list(parts);
}

std::string dml_returning(const std::optional<Returning>& r) {
  if (!r) return "";
  if (std::holds_alternative<Returning::All>(r->kind)) return " ret=*";
  std::vector<std::string> names;
  for (const auto& p : std::get<Returning::Items>(r->kind).items) names.push_back(sql_projected_output_name(p));
  return " ret=" + dml_list(names);
}

std::string dml_table(const TableRef& t) { return t.table + (t.alias ? "/" + *t.alias : ""); }

std::string insert_text(const Insert& in) {
  std::string out = in.table;
  if (in.columns) out += " cols=" + dml_list(*in.columns);
  if (const auto* v = std::get_if<InsertSource::Values>(&in.source.kind)) {
    std::vector<std::string> rows;
    for (const auto& row : v->rows) {
      std::vector<std::string> vals;
      for (const auto& x : row) vals.push_back(sql_value_to_sql_literal(x));
      rows.push_back(dml_list(vals));
    }
    out += " values=" + dml_list(rows);
  } else {
    const Select& s = *std::get<InsertSource::Query>(in.source.kind).select;
    out += " query(from=" + s.from.value_or("-") + ")";
  }
  if (in.on_conflict) {
    out += " conflict=" + in.on_conflict->target.value_or("-") + ":";
    if (const auto* u = std::get_if<ConflictAction::Update>(&in.on_conflict->action.kind)) {
      out += "update" + dml_assignments(u->assignments);
    } else {
      out += "nothing";
    }
  }
  return out + dml_returning(in.returning);
}

std::string update_text(const Update& u) {
  std::string out = u.table + " set=" + dml_assignments(u.assignments);
  if (u.filter) out += " where=" + testing::where_text(*u.filter);
  return out + dml_returning(u.returning);
}

std::string join_text(const Join& j) {
  static constexpr std::string_view kKinds[] = {"Inner", "Left", "Right", "Full"};
  std::string out = std::string(kKinds[static_cast<int>(j.kind)]) + " " + dml_table(j.table);
  if (!j.on_left.empty() || !j.on_right.empty()) out += " on " + j.on_left + "=" + j.on_right;
  for (const auto& c : j.extra) {
    out += " & " + c.left + " " + std::string(compare_op_name(c.op)) + " ";
    if (const auto* col = std::get_if<JoinOperand::Column>(&c.right.operand)) {
      out += "col:" + col->name;
    } else {
      out += sql_value_to_sql_literal(std::get<JoinOperand::Value>(c.right.operand).value);
    }
  }
  return out;
}

std::string delete_text(const Delete& d) {
  std::string out = d.table;
  std::vector<std::string> joins;
  for (const auto& j : d.using_) joins.push_back(join_text(j));
  if (!joins.empty()) out += " using=" + dml_list(joins);
  if (d.filter) out += " where=" + testing::where_text(*d.filter);
  return out + dml_returning(d.returning);
}

std::string merge_text(const Merge& m) {
  std::string out = dml_table(m.target) + " <- " + dml_table(m.source);
  std::vector<std::string> on;
  for (const auto& p : m.on) on.push_back(p.left + "=" + p.right);
  out += " on=" + dml_list(on);
  for (const auto& c : m.clauses) {
    out += c.matched ? " | matched" : " | not matched";
    if (c.cond) out += " if " + sql_expr_to_sql(*c.cond);
    if (const auto* u = std::get_if<MergeAction::Update>(&c.action.kind)) {
      out += " update" + dml_assignments(u->assignments);
    } else if (std::holds_alternative<MergeAction::Delete>(c.action.kind)) {
      out += " delete";
    } else if (const auto* i = std::get_if<MergeAction::Insert>(&c.action.kind)) {
      std::vector<std::string> vals;
      for (const auto& e : i->values) vals.push_back(sql_expr_to_sql(e));
      out += " insert" + (i->columns ? dml_list(*i->columns) : std::string("*")) + dml_list(vals);
    } else {
      out += " nothing";
    }
  }
  return out + dml_returning(m.returning);
}

// Parses the whole of `text` with `parse` and renders the tree, or "ERR: <message>".
template <typename T>
std::string dml_result(std::string_view text, const std::function<base::Result<T>(SqlParser&)>& parse,
                       const std::function<std::string(const T&)>& render) {
  auto tokens = sql_tokenize(text);
  if (!tokens) return "ERR: " + tokens.error().message();
  SqlParser p(std::move(*tokens));
  auto tree = parse(p);
  if (!tree) return "ERR: " + tree.error().message();
  if (!p.at_end()) return "LEFT OVER: " + p.next_debug();
  return render(*tree);
}

std::string insert_result(std::string_view text) { return dml_result<Insert>(text, sql_parse_insert, insert_text); }
std::string update_result(std::string_view text) { return dml_result<Update>(text, sql_parse_update, update_text); }
std::string delete_result(std::string_view text) { return dml_result<Delete>(text, sql_parse_delete, delete_text); }
std::string merge_result(std::string_view text) { return dml_result<Merge>(text, sql_parse_merge, merge_text); }

struct DmlCase {
  const char* sql;
  const char* want;
};

// ---- INSERT ----

TEST(InsertStatementTest, AcceptedStatements) {
  const DmlCase cases[] = {
      {"INSERT INTO t (a, b) VALUES (1, 2), (3, 4)", "t cols=[a,b] values=[[1,2],[3,4]]"},
      {"INSERT INTO t VALUES (1, 'x', NULL)", "t values=[[1,'x',NULL]]"},
      {"insert into s.T values (TRUE)", "s.T values=[[TRUE]]"},
      {"INSERT INTO t SELECT a FROM s", "t query(from=s)"},
      {"INSERT INTO t (a) SELECT a FROM s WHERE a > 1", "t cols=[a] query(from=s)"},
      {"INSERT INTO t VALUES (1) ON CONFLICT (a, b) DO NOTHING", "t values=[[1]] conflict=a,b:nothing"},
      {"INSERT INTO t VALUES (1) ON CONFLICT DO NOTHING", "t values=[[1]] conflict=-:nothing"},
      {"INSERT INTO t VALUES (1, 2) ON CONFLICT (a) DO UPDATE SET b = EXCLUDED.b, c = c + 1",
       "t values=[[1,2]] conflict=a:update[b=EXCLUDED.b,c=c + 1]"},
      {"INSERT INTO t VALUES (1) RETURNING *", "t values=[[1]] ret=*"},
      {"INSERT INTO t VALUES (1) ON CONFLICT DO NOTHING RETURNING id, a + 1 AS b",
       "t values=[[1]] conflict=-:nothing ret=[id,b]"},
  };
  for (const auto& c : cases) EXPECT_EQ(insert_result(c.sql), c.want) << c.sql;
}

TEST(InsertStatementTest, Refusals) {
  const DmlCase cases[] = {
      {"INSERT INTO t VALUES (1), (2, 3)",
       "syntax error: every VALUES tuple must have the same number of values: tuple 1 has 1, tuple 2 has 2"},
      {"INSERT INTO t VALUES (1, 2), (3, 4), (5)",
       "syntax error: every VALUES tuple must have the same number of values: tuple 1 has 2, tuple 3 has 1"},
      {"INSERT INTO t () VALUES (1)", "syntax error: expected identifier, got Some(Sym(')'))"},
      {"INSERT INTO t (a b) VALUES (1)", "syntax error: expected `,` or `)`, got Some(Word(\"b\"))"},
      {"INSERT INTO t VALUES (1 2)", "syntax error: expected `,` or `)`, got Some(Int(2))"},
      {"INSERT INTO t DEFAULT VALUES", "syntax error: expected `values`, got Some(Word(\"DEFAULT\"))"},
      {"INSERT t VALUES (1)", "syntax error: expected `into`, got Some(Word(\"t\"))"},
      {"INSERT INTO t SELECT * FROM s FOR UPDATE",
       "syntax error: FOR UPDATE cannot be used in INSERT ... SELECT: the rows would not be locked for the calling "
       "transaction, so the clause would parse and do nothing. Write the locking SELECT as a statement of its own "
       "inside the transaction"},
      {"INSERT INTO t VALUES (1) ON DUPLICATE KEY UPDATE b = 1",
       "syntax error: ON DUPLICATE KEY UPDATE is MySQL's spelling; write ON CONFLICT (<key>) DO UPDATE SET c = "
       "EXCLUDED.c"},
      {"INSERT INTO t VALUES (1) ON CONFLICT ON CONSTRAINT k DO NOTHING",
       "syntax error: ON CONFLICT ON CONSTRAINT is not supported; name the column, as ON CONFLICT (c)"},
      {"INSERT INTO t VALUES (1) ON CONFLICT (a) DO UPDATE SET b = 1 WHERE b < 0",
       "syntax error: ON CONFLICT ... DO UPDATE ... WHERE is not supported in this release; the update applies to "
       "every conflicting row"},
      {"INSERT INTO t VALUES (1) ON CONFLICT (a) DO UPDATE SET b < 1",
       "syntax error: expected `=` in SET, got "
       "Some(Op(Lt))"},
      {"INSERT INTO t VALUES (1) ON CONFLICT (a) DO SKIP", "syntax error: expected `update`, got Some(Word(\"SKIP\"))"},
      {"INSERT INTO t VALUES (1) RETURNING id, count(*)",
       "syntax error: an aggregate or window function cannot appear in RETURNING: the clause reports each row this "
       "statement wrote, one at a time, not a query over them — run a separate SELECT for that"},
      {"INSERT INTO t VALUES (1) RETURNING a, A",
       "syntax error: duplicate output column `A` in the SELECT list: two columns with the same name cannot be told "
       "apart by name — give one of them a different `AS` alias"},
  };
  for (const auto& c : cases) EXPECT_EQ(insert_result(c.sql), std::string("ERR: ") + c.want) << c.sql;

  const std::string with_union = insert_result("INSERT INTO t SELECT a FROM s UNION SELECT a FROM u");
  EXPECT_EQ(with_union.rfind("ERR: syntax error: ", 0), 0u) << with_union;
  EXPECT_NE(with_union.find("UNION"), std::string::npos) << with_union;
  const std::string empty_row = insert_result("INSERT INTO t VALUES ()");
  EXPECT_EQ(empty_row.rfind("ERR: syntax error: expected a value", 0), 0u) << empty_row;
}

TEST(InsertStatementTest, PlaceholdersInRowsTakeTheirValuesInOrder) {
  auto tokens = sql_tokenize("INSERT INTO t VALUES (?, ?), (?, 5)");
  ASSERT_TRUE(tokens);
  SqlParser p(std::move(*tokens), {SqlValue::from_int(1), SqlValue::from_text("a"), SqlValue::null()});
  auto in = sql_parse_insert(p);
  ASSERT_TRUE(in) << in.error().message();
  EXPECT_EQ(insert_text(*in), "t values=[[1,'a'],[NULL,5]]");
}

TEST(InsertStatementTest, ReturningIsAbsentWithoutTheKeyword) {
  auto tokens = sql_tokenize("WHERE a = 1");
  ASSERT_TRUE(tokens);
  SqlParser p(std::move(*tokens));
  auto r = sql_parse_returning(p);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->has_value());
  EXPECT_EQ(p.cursor(), 0u);
}

// ---- UPDATE and DELETE ----

TEST(UpdateDeleteStatementTest, AcceptedStatements) {
  const DmlCase updates[] = {
      {"UPDATE t SET a = 1, b = b + 1 WHERE id = 7 RETURNING *", "t set=[a=1,b=b + 1] where=[id Eq 7] ret=*"},
      {"update s.t set a = 'x'", "s.t set=[a='x']"},
      {"UPDATE t SET a = NULL WHERE b IN (1, 2) RETURNING a", "t set=[a=NULL] where=[b Eq 1] [b Eq 2] ret=[a]"},
  };
  for (const auto& c : updates) EXPECT_EQ(update_result(c.sql), c.want) << c.sql;

  const DmlCase deletes[] = {
      {"DELETE FROM t", "t"},
      {"DELETE FROM t WHERE id = 1 RETURNING id", "t where=[id Eq 1] ret=[id]"},
      {"DELETE FROM t USING s WHERE t.id = s.tid AND s.flag = TRUE",
       "t using=[Inner s on t.id=s.tid & s.flag Eq TRUE]"},
      {"DELETE FROM t USING s WHERE s.x > 5 AND t.id = s.tid", "t using=[Inner s on t.id=s.tid & s.x Gt 5]"},
      {"DELETE FROM t USING s, u WHERE t.id = u.tid", "t using=[Inner s,Inner u on t.id=u.tid]"},
      {"DELETE FROM t USING s JOIN u ON s.a = u.a WHERE t.id = s.id",
       "t using=[Inner s,Inner u on s.a=u.a & t.id Eq col:s.id]"},
      {"DELETE FROM t USING s", "t using=[Inner s]"},
      {"DELETE FROM t USING s AS x WHERE t.k <> x.k AND t.id = 3 RETURNING *",
       "t using=[Inner s/x & t.k Neq col:x.k & t.id Eq 3] ret=*"},
  };
  for (const auto& c : deletes) EXPECT_EQ(delete_result(c.sql), c.want) << c.sql;
}

TEST(UpdateDeleteStatementTest, Refusals) {
  const DmlCase updates[] = {
      {"UPDATE t SET a < 1", "syntax error: expected `=` in SET, got Some(Op(Lt))"},
      {"UPDATE t SET WHERE id = 1", "syntax error: expected `=` in SET, got Some(Word(\"id\"))"},
      {"UPDATE t a = 1", "syntax error: expected `set`, got Some(Word(\"a\"))"},
      {"UPDATE t SET a = 1 WHERE NOT (b = 1)",
       "syntax error: NOT over a parenthesized group is not supported in WHERE: this clause is stored in disjunctive "
       "normal form, so the negation would have to be pushed into every predicate inside it (De Morgan, plus "
       "flipping each operator) - write the negated form directly: `NOT (a = 1 AND b = 2)` is `a <> 1 OR b <> 2`"},
  };
  for (const auto& c : updates) EXPECT_EQ(update_result(c.sql), std::string("ERR: ") + c.want) << c.sql;
  // UPDATE ... FROM is left for the statement entry to refuse as a trailing token.
  EXPECT_EQ(update_result("UPDATE t SET a = 1 FROM s"), "LEFT OVER: Some(Word(\"FROM\"))");

  const DmlCase deletes[] = {
      {"DELETE t WHERE id = 1", "syntax error: expected `from`, got Some(Word(\"t\"))"},
      {"DELETE FROM t USING s LEFT JOIN u ON s.a = u.a",
       "syntax error: DELETE ... USING supports inner joins only in this release"},
      {"DELETE FROM t USING s WHERE t.id = s.id OR t.x = 1",
       "syntax error: OR in DELETE ... USING WHERE is not supported in this release"},
      {"DELETE FROM t USING s WHERE t.name LIKE 'a%'",
       "syntax error: DELETE ... USING WHERE expects a comparison, got Some(Word(\"LIKE\"))"},
      {"DELETE FROM t USING s WHERE t.name ~ 'a'",
       "syntax error: DELETE ... USING WHERE expects a comparison, got Some(Op(Regex))"},
      {"DELETE FROM t USING s WHERE t.a IS NULL",
       "syntax error: DELETE ... USING WHERE expects a comparison, got Some(Word(\"IS\"))"},
  };
  for (const auto& c : deletes) EXPECT_EQ(delete_result(c.sql), std::string("ERR: ") + c.want) << c.sql;
}

// ---- MERGE ----

TEST(MergeStatementTest, AcceptedStatements) {
  const DmlCase cases[] = {
      {"MERGE INTO t USING s ON t.id = s.id WHEN MATCHED THEN UPDATE SET v = s.v WHEN NOT MATCHED THEN INSERT (id, "
       "v) VALUES (s.id, s.v)",
       "t <- s on=[t.id=s.id] | matched update[v=s.v] | not matched insert[id,v][s.id,s.v]"},
      {"MERGE INTO t USING s ON t.a = s.a AND t.b = s.b WHEN MATCHED AND s.deleted THEN DELETE",
       "t <- s on=[t.a=s.a,t.b=s.b] | matched if s.deleted delete"},
      {"merge into tgt AS x using src y on x.k = y.k when matched then do nothing when not matched then do nothing "
       "RETURNING *",
       "tgt/x <- src/y on=[x.k=y.k] | matched nothing | not matched nothing ret=*"},
      {"MERGE INTO t USING s ON t.id = s.id WHEN NOT MATCHED AND s.v > 0 THEN INSERT VALUES (s.id, 1 + 2)",
       "t <- s on=[t.id=s.id] | not matched if s.v > 0 insert*[s.id,1 + 2]"},
  };
  for (const auto& c : cases) EXPECT_EQ(merge_result(c.sql), c.want) << c.sql;
}

TEST(MergeStatementTest, Refusals) {
  const DmlCase cases[] = {
      {"MERGE INTO t USING s ON t.id = s.id", "syntax error: MERGE needs at least one WHEN clause"},
      {"MERGE INTO t USING s ON t.a = s.a OR t.b = s.b WHEN MATCHED THEN DELETE",
       "syntax error: MERGE needs at least one WHEN clause"},
      {"MERGE INTO t USING s ON t.a < s.a WHEN MATCHED THEN DELETE",
       "syntax error: MERGE ... ON is equalities between target and source columns, joined by AND; got Some(Op(Lt))"},
      {"MERGE INTO t USING s ON t.id = s.id WHEN MATCHED THEN INSERT VALUES (1)",
       "syntax error: WHEN MATCHED takes UPDATE SET ..., DELETE or DO NOTHING"},
      {"MERGE INTO t USING s ON t.id = s.id WHEN NOT MATCHED THEN UPDATE SET a = 1",
       "syntax error: WHEN NOT MATCHED takes INSERT ... VALUES (...) or DO NOTHING"},
      {"MERGE INTO t USING s ON t.id = s.id WHEN NOT MATCHED BY SOURCE THEN DELETE",
       "syntax error: expected `then`, got Some(Word(\"BY\"))"},
      {"MERGE INTO t USING (SELECT a FROM s) s ON t.id = s.id WHEN MATCHED THEN DELETE",
       "syntax error: expected identifier, got Some(Sym('('))"},
      {"MERGE INTO t USING s ON t.id = s.id WHEN MATCHED THEN UPDATE SET a > 1",
       "syntax error: expected `=` in SET, got Some(Op(Gt))"},
      {"MERGE INTO t USING s ON t.id = s.id WHEN MATCHED THEN DO UPDATE",
       "syntax error: expected `nothing`, got Some(Word(\"UPDATE\"))"},
  };
  for (const auto& c : cases) EXPECT_EQ(merge_result(c.sql), std::string("ERR: ") + c.want) << c.sql;
}

}  // namespace
}  // namespace quorvyn::sql

namespace quorvyn::sql {
namespace {

// The statement entry reaches these readers and applies its own end checks.
TEST(DmlThroughStatementEntryTest, TextsAndTrees) {
  auto err = [](std::string_view sql) {
    auto s = sql_parse_statement_plain(sql);
    return s ? std::string("parsed") : s.error().message();
  };
  EXPECT_EQ(err("INSERT INTO t VALUES (1), (2, 3)"),
            "syntax error: every VALUES tuple must have the same number of values: tuple 1 has 1, tuple 2 has 2");
  EXPECT_EQ(err("MERGE INTO t USING s ON t.id = s.id"), "syntax error: MERGE needs at least one WHEN clause");
  EXPECT_EQ(err("INSERT INTO t VALUES (1) ON DUPLICATE KEY UPDATE a = 2"),
            "syntax error: ON DUPLICATE KEY UPDATE is MySQL's spelling; write ON CONFLICT (<key>) DO UPDATE SET c = "
            "EXCLUDED.c");
  EXPECT_EQ(err("UPDATE t SET a = 1 FROM s").rfind("syntax error: unexpected trailing token Word(\"FROM\")", 0), 0u);

  auto del = sql_parse_statement_plain("DELETE FROM t WHERE a IN (1, 2, 3) AND b IN (4, 5);");
  ASSERT_TRUE(del) << del.error().message();
  const auto* d = std::get_if<Delete>(&del->stmt);
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->filter.has_value());
  EXPECT_EQ(testing::where_text(*d->filter),
            "[a Eq 1, b Eq 4] [a Eq 1, b Eq 5] [a Eq 2, b Eq 4] [a Eq 2, b Eq 5] [a Eq 3, b Eq 4] [a Eq 3, b Eq 5]");

  auto upd = sql_parse_statement_plain("UPDATE t SET a = 1 WHERE NOT EXISTS (SELECT 1 FROM u WHERE u.k = t.c)");
  ASSERT_TRUE(upd) << upd.error().message();
  const auto* u = std::get_if<Update>(&upd->stmt);
  ASSERT_NE(u, nullptr);
  ASSERT_TRUE(u->filter.has_value());
  EXPECT_EQ(testing::where_text(*u->filter), "[{t.c NotExists}]");
}

}  // namespace
}  // namespace quorvyn::sql
