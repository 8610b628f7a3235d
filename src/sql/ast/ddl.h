// The schema statements: CREATE TABLE with its column definitions and
// constraints, ALTER TABLE with its one action, CREATE VIEW, CREATE TABLE ...
// AS / LIKE and CREATE INDEX. Plain records built by the statement parsers;
// copies are deep and equality is structural.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "sql/ast/box.h"
#include "sql/ast/row_expr.h"
#include "sql/ast/select.h"
#include "sql/parser/value_types.h"
#include "sql/types/sql_value.h"
#include "sql/types/sql_value_json.h"

namespace quorvyn::sql {

// What a foreign key does to the child rows when its parent row goes or changes.
enum class ReferentialAction : std::uint8_t { NoAction, Restrict, Cascade, SetNull, SetDefault };

struct IdentityDef {
  bool always = false;  // GENERATED ALWAYS rather than BY DEFAULT
  std::optional<std::int64_t> start;
  std::optional<std::int64_t> increment;
  bool operator==(const IdentityDef&) const = default;
};

struct ForeignKey {
  std::string name;  // the written constraint name, else "<column>_fkey"
  std::string column;
  std::string parent_table;  // as written, optionally qualified
  std::string parent_column;
  ReferentialAction on_delete = ReferentialAction::NoAction;
  ReferentialAction on_update = ReferentialAction::NoAction;
  bool deferrable = false;
  bool initially_deferred = false;
  bool operator==(const ForeignKey&) const = default;
};

struct UniqueConstraint {
  std::optional<std::string> name;
  std::vector<std::string> columns;  // at least one
  bool deferrable = false;
  bool initially_deferred = false;
  bool operator==(const UniqueConstraint&) const = default;
};

struct CheckConstraint {
  std::optional<std::string> name;  // never set for a CHECK beside a column
  RowExpr expr;
  bool operator==(const CheckConstraint&) const = default;
};

struct ColumnDef {
  std::string name;
  SqlType ty = SqlType::Text;
  bool primary_key = false;
  bool not_null = false;
  bool unique = false;
  std::optional<SqlValue> default_value;
  std::optional<RowExpr> generated;
  std::optional<std::uint32_t> max_len;
  bool fixed_len = false;
  bool single = false;
  std::optional<SqlType> array_of;
  std::optional<std::string> user_type;
  std::optional<IdentityDef> identity;
  bool operator==(const ColumnDef&) const = default;
};

// A composite key adds a hidden text column (`__pk`, `__fk__a__b`) that holds
// the key columns' values as one JSON array, so every key is single-column.
struct CreateTable {
  std::string table;
  bool if_not_exists = false;
  std::vector<ColumnDef> columns;        // declared, then hidden key columns
  std::vector<std::string> primary_key;  // the table-level PRIMARY KEY list
  std::vector<UniqueConstraint> unique_constraints;
  std::vector<CheckConstraint> checks;
  std::vector<ForeignKey> foreign_keys;
  bool operator==(const CreateTable&) const = default;
};

// The single change of one ALTER TABLE statement.
struct AlterAction {
  struct AddColumn {
    Box<ColumnDef> column{ColumnDef{}};
    bool operator==(const AddColumn&) const = default;
  };
  struct AddCheck {
    CheckConstraint check;
    bool operator==(const AddCheck&) const = default;
  };
  struct AddForeignKey {
    ForeignKey fk;
    bool operator==(const AddForeignKey&) const = default;
  };
  struct AddUnique {
    std::optional<std::string> name;
    std::vector<std::string> columns;
    bool operator==(const AddUnique&) const = default;
  };
  struct SetNotNull {
    std::string column;
    bool operator==(const SetNotNull&) const = default;
  };
  struct DropNotNull {
    std::string column;
    bool operator==(const DropNotNull&) const = default;
  };
  struct RenameColumn {
    std::string from;
    std::string to;
    bool operator==(const RenameColumn&) const = default;
  };
  struct RenameTable {
    std::string to;
    bool operator==(const RenameTable&) const = default;
  };
  struct DropColumn {
    std::string column;
    bool if_exists = false;
    bool operator==(const DropColumn&) const = default;
  };
  struct AlterType {
    std::string column;
    ColumnType ty;
    std::optional<RowExpr> using_expr;  // the conversion of the stored values
    bool operator==(const AlterType&) const = default;
  };
  // A present value sets the default, an absent one drops it.
  struct SetDefault {
    std::string column;
    std::optional<SqlValue> value;
    bool operator==(const SetDefault&) const = default;
  };
  struct DropConstraint {
    std::string name;
    bool if_exists = false;
    bool operator==(const DropConstraint&) const = default;
  };

  // Alternatives in their code order, 0 to 11.
  using Kind = std::variant<AddColumn, AddCheck, AddForeignKey, AddUnique, SetNotNull, DropNotNull, RenameColumn,
                            RenameTable, DropColumn, AlterType, SetDefault, DropConstraint>;
  Kind kind;
  bool operator==(const AlterAction&) const = default;

  template <typename T>
  const T* as() const {
    return std::get_if<T>(&kind);
  }
};

struct AlterTable {
  std::string table;  // as written, optionally qualified
  AlterAction action;
  bool operator==(const AlterTable&) const = default;
};

struct CreateView {
  std::string view;
  bool if_not_exists = false;
  bool or_replace = false;
  std::optional<std::vector<std::string>> columns;  // the output-column names, when written
  Select select;                                    // the body in its stored form
  bool operator==(const CreateView&) const = default;
};

// CREATE TABLE ... AS query [WITH [NO] DATA].
struct CreateTableAsQuery {
  Select select;
  bool with_data = true;
  bool operator==(const CreateTableAsQuery&) const = default;
};

// CREATE TABLE ... LIKE source.
struct CreateTableAsLike {
  std::string source;  // as written, optionally qualified
  bool operator==(const CreateTableAsLike&) const = default;
};

using CreateTableAsSource = std::variant<CreateTableAsQuery, CreateTableAsLike>;

struct CreateTableAs {
  using Query = CreateTableAsQuery;
  using Like = CreateTableAsLike;
  std::string table;
  bool if_not_exists = false;
  CreateTableAsSource source;
  bool operator==(const CreateTableAs&) const = default;
};

struct CreateIndex {
  std::string index_name;
  std::string table;                 // as written, optionally qualified
  std::vector<std::string> columns;  // empty for an expression index
  bool unique = false;
  bool if_not_exists = false;
  // A WHERE of one branch, or one list per branch when it has several.
  std::vector<SqlIndexPredicate> predicate;
  std::vector<std::vector<SqlIndexPredicate>> predicate_any;
  std::optional<RowExpr> expr;
  bool operator==(const CreateIndex& o) const;
};

inline bool sql_index_predicate_same(const SqlIndexPredicate& a, const SqlIndexPredicate& b) {
  return a.column == b.column && a.op == b.op && a.value == b.value;
}

inline bool sql_index_predicates_same(const std::vector<SqlIndexPredicate>& a,
                                      const std::vector<SqlIndexPredicate>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!sql_index_predicate_same(a[i], b[i])) return false;
  }
  return true;
}

inline bool CreateIndex::operator==(const CreateIndex& o) const {
  if (predicate_any.size() != o.predicate_any.size()) return false;
  for (std::size_t i = 0; i < predicate_any.size(); ++i) {
    if (!sql_index_predicates_same(predicate_any[i], o.predicate_any[i])) return false;
  }
  return index_name == o.index_name && table == o.table && columns == o.columns && unique == o.unique &&
         if_not_exists == o.if_not_exists && sql_index_predicates_same(predicate, o.predicate) && expr == o.expr;
}

}  // namespace quorvyn::sql
