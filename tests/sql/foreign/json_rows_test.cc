#include "sql/foreign/json_rows.h"

#include <gtest/gtest.h>

namespace quorvyn::sql {
namespace {

using Json = nlohmann::json;

SqlJsonTable build(std::vector<Json> rows, std::vector<std::string> columns = {}) {
  auto t = sql_temp_table_from_json_rows("db", "x", JsonRowSet{std::move(columns), std::move(rows)});
  EXPECT_TRUE(t) << t.error().message();
  return t ? std::move(*t) : SqlJsonTable{};
}

std::vector<std::string> names(const SqlJsonTable& t) { return sql_table_column_names(t.schema); }

TEST(SqlJsonRows, ColumnsComeFromCallerThenSortedIdentifierKeys) {
  auto empty = build({}, {"b", "a"});
  EXPECT_EQ(names(empty), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(empty.schema.columns[0].sql_type, SqlType::Text);
  EXPECT_TRUE(empty.rows.empty());
  EXPECT_EQ(empty.schema.database, "db");
  EXPECT_FALSE(empty.schema.primary_key);

  auto odd = build({Json{{"", 1}, {"1a", 1}, {"a-b", 1}, {"\xc3\xa9", 1}, {"ok_1", 1}}});
  EXPECT_EQ(names(odd), (std::vector<std::string>{"ok_1"}));

  Json wide = Json::object();
  for (int i = 0; i < 70; ++i) wide[fmt::format("k{:02}", i)] = i;
  wide["Z"] = 0;
  auto capped = build({wide});
  ASSERT_EQ(capped.schema.columns.size(), 64u);
  EXPECT_EQ(capped.schema.columns[0].name, "z");  // upper case sorts first, then lowered
  EXPECT_EQ(capped.schema.columns[63].name, "k62");
}

TEST(SqlJsonRows, KeysDifferingOnlyInCaseFillOneColumn) {
  auto t = build({Json{{"Name", 1}}, Json{{"name", 2}}});
  ASSERT_EQ(names(t), (std::vector<std::string>{"name"}));
  EXPECT_EQ(t.schema.columns[0].sql_type, SqlType::BigInt);
  EXPECT_EQ(t.rows[0][0], SqlValue::from_int(1));
  EXPECT_EQ(t.rows[1][0], SqlValue::from_int(2));
}

TEST(SqlJsonRows, TypesAreInferredFromTheValues) {
  struct Case {
    std::vector<Json> values;
    SqlType type;
  };
  const std::vector<Case> cases = {
      {{1, 2.5}, SqlType::Double},
      {{1, "a"}, SqlType::Json},
      {{true, nullptr}, SqlType::Bool},
      {{Json(INT64_MAX)}, SqlType::BigInt},
      {{Json(static_cast<std::uint64_t>(INT64_MAX) + 1)}, SqlType::Double},
      {{"a", "b"}, SqlType::Text},
      {{Json::array({1})}, SqlType::Json},
      {{nullptr}, SqlType::Text},
  };
  for (const auto& c : cases) {
    std::vector<Json> rows;
    for (const auto& v : c.values) rows.push_back(Json{{"v", v}});
    auto t = build(rows);
    ASSERT_EQ(t.schema.columns.size(), 1u);
    EXPECT_EQ(t.schema.columns[0].sql_type, c.type) << Json(c.values).dump();
  }
  auto mixed =
      build({Json{{"v", 1}}, Json{{"v", 2.5}}, Json{{"v", -0.0}}, Json{{"w", Json{{"b", 1}, {"a", 2}}}}}, {"missing"});
  EXPECT_EQ(mixed.rows[0][1], SqlValue::from_finite_double(1.0));
  EXPECT_FALSE(std::signbit(mixed.rows[2][1].as_double()));
  EXPECT_TRUE(mixed.rows[0][0].is_null());
  EXPECT_EQ(mixed.rows[3][2], SqlValue::from_json_text(R"({"a":2,"b":1})"));
}

TEST(SqlJsonRows, RefusesTooManyRowsAndNonFiniteDoubles) {
  std::vector<Json> rows(100000, Json{{"a", 1}});
  EXPECT_TRUE(sql_temp_table_from_json_rows("db", "x", JsonRowSet{{}, rows}));
  rows.push_back(Json{{"a", 1}});
  auto over = sql_temp_table_from_json_rows("db", "x", JsonRowSet{{}, std::move(rows)});
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message(), "`x` holds more than 100000 records, too many to bring into one SQL statement");
  auto inf = sql_temp_table_from_json_rows("db", "x", JsonRowSet{{}, {Json{{"a", 1.5}}, Json{{"a", -INFINITY}}}});
  ASSERT_FALSE(inf);
  EXPECT_EQ(inf.error().message(), "DOUBLE cannot hold negative infinity");
}

}  // namespace
}  // namespace quorvyn::sql
