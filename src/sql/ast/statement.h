// SqlStatement: one parsed statement, a tagged union over every statement
// kind of the dialect. A statement owns its whole tree; the body of a WITH is
// a statement of its own held by a single owner.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "sql/ast/ddl.h"
#include "sql/ast/dml.h"
#include "sql/ast/select.h"
#include "sql/ast/transaction.h"
#include "sql/ast/utility.h"
#include "sql/ast/with.h"

namespace quorvyn::sql {

struct DropTable {
  std::string table;  // optionally schema-qualified
  bool if_exists = false;
  bool operator==(const DropTable&) const = default;
};

struct DropView {
  std::string view;  // optionally schema-qualified
  bool if_exists = false;
  bool operator==(const DropView&) const = default;
};

struct DropIndex {
  std::string index_name;  // never qualified
  bool if_exists = false;
  bool operator==(const DropIndex&) const = default;
};

struct DropObject {
  SqlObjectKind kind = SqlObjectKind::Database;
  std::string name;
  bool if_exists = false;
  bool cascade = false;
  bool operator==(const DropObject&) const = default;
};

// The statement kinds in their fixed order; `sql_statement_kind_name` gives
// each its name (Savepoint, Reindex, Txn, ... for the payload-only kinds).
using SqlStatementVariant =
    std::variant<SavepointAction, Merge, With, CreateObject, DropObject, ReindexTarget, CreateTable, CreateTableAs,
                 AlterTable, Insert, Select, Update, Delete, DropTable, Truncate, CreateIndex, DropIndex, CreateView,
                 DropView, SetQuery, ShowViews, ShowTables, ShowColumns, ShowIndexes, ShowConstraints, Analyze, Explain,
                 TxnOp>;

struct SqlStatement {
  SqlStatementVariant stmt;
  bool operator==(const SqlStatement&) const = default;
};

inline bool With::operator==(const With& o) const { return ctes == o.ctes && *body == *o.body; }

// The kind's name as the debug form of the tree prints it ("Select", "Txn", ...).
std::string_view sql_statement_kind_name(const SqlStatement& s);

}  // namespace quorvyn::sql
