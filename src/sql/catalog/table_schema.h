// The catalog's description of one SQL table, and its stored JSON record.
//
// A stored row holds the value of column j at position j; rows shorter than
// the column list take each missing position's fill (its absent_fills entry,
// else the column's DEFAULT, else NULL). Foreign keys and CHECK constraints are
// the syntax tree's own records. Records are plain values: a schema change
// builds a new TableSchema and the catalog writes it whole.
//
// The JSON text is compact with members in declaration order; empty lists,
// false flags and absent optionals are left out (primary_key is always
// written, null when absent). The reader takes the object form (any member
// order, unknown members skipped) and the positional array form, and fails
// with the serde-style texts ("missing field `{}`", "invalid length {},
// expected struct TableSchema with 8 elements", "unknown variant `{}`,
// expected one of `NoAction`, ...") followed by " at line {} column {}".
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json/json.h"
#include "sql/ast/ddl.h"
#include "sql/ast/row_expr.h"
#include "sql/types/sql_value.h"

namespace quorvyn::sql {

// GENERATED ... AS IDENTITY: the sequence that supplies the values.
struct IdentitySpec {
  std::string sequence;
  bool always = false;  // GENERATED ALWAYS: an INSERT may not supply the column
  bool operator==(const IdentitySpec&) const = default;
};

struct ColumnSchema {
  std::string name;
  SqlType sql_type = SqlType::Text;
  bool nullable = true;
  std::optional<SqlValue> default_value;  // stored as `default`
  std::optional<RowExpr> generated;       // GENERATED ALWAYS AS (expr) STORED
  std::optional<std::uint32_t> max_len;   // VARCHAR(n) / CHAR(n): characters
  bool fixed_len = false;                 // CHAR(n): padded to n
  bool single = false;                    // REAL: single-precision range
  std::optional<SqlType> array_of;        // element type of an array column (sql_type json)
  std::optional<std::string> user_type;   // ENUM type name, "interval" or "ref"
  std::optional<std::vector<std::string>> enum_labels;
  std::optional<IdentitySpec> identity;
  bool operator==(const ColumnSchema&) const = default;
};

// One FOREIGN KEY that names this table as its parent.
struct ForeignKeyRef {
  std::string child_table;
  std::string constraint;
  bool operator==(const ForeignKeyRef&) const = default;
};

struct TableSchema {
  std::string database;
  std::string table;
  std::vector<ColumnSchema> columns;
  std::optional<std::string> primary_key;  // `__pk` for a composite key
  std::vector<CheckConstraint> checks;
  std::vector<ForeignKey> foreign_keys;
  std::vector<ForeignKeyRef> referenced_by;
  // Column position -> value a stored row lacking that position takes.
  std::map<std::size_t, SqlValue> absent_fills;
  bool operator==(const TableSchema&) const = default;
};

// The record's compact JSON text. Never fails.
std::string sql_table_schema_serialize(const TableSchema& schema);
// Exactly one record (white space around it allowed); Serde errors with position.
base::Result<TableSchema> sql_table_schema_deserialize(std::string_view bytes);

// Readers of the records, for composition and ADL lookup.
const base::RecordSpec<TableSchema>& sql_table_schema_json_reader();
const base::RecordSpec<ColumnSchema>& json_reader(base::JsonTag<ColumnSchema>);
const base::RecordSpec<IdentitySpec>& json_reader(base::JsonTag<IdentitySpec>);
const base::RecordSpec<ForeignKey>& json_reader(base::JsonTag<ForeignKey>);
const base::RecordSpec<ForeignKeyRef>& json_reader(base::JsonTag<ForeignKeyRef>);
const base::RecordSpec<CheckConstraint>& json_reader(base::JsonTag<CheckConstraint>);
const base::EnumSpec<ReferentialAction>& json_reader(base::JsonTag<ReferentialAction>);
std::string_view sql_referential_action_name(ReferentialAction a) noexcept;

// The column names in declaration order; the first column of that exact name.
std::vector<std::string> sql_table_column_names(const TableSchema& schema);
const ColumnSchema* sql_table_column(const TableSchema& schema, std::string_view name);

// The value a stored row lacking position `i` yields.
SqlValue sql_table_fill_value(const TableSchema& schema, std::size_t i);

}  // namespace quorvyn::sql
