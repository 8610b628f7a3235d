#include "sql/ast/statement.h"

namespace quorvyn::sql {
namespace statement_detail {

struct KindName {
  std::string_view operator()(const SavepointAction&) const { return "Savepoint"; }
  std::string_view operator()(const Merge&) const { return "Merge"; }
  std::string_view operator()(const With&) const { return "With"; }
  std::string_view operator()(const CreateObject&) const { return "CreateObject"; }
  std::string_view operator()(const DropObject&) const { return "DropObject"; }
  std::string_view operator()(const ReindexTarget&) const { return "Reindex"; }
  std::string_view operator()(const CreateTable&) const { return "CreateTable"; }
  std::string_view operator()(const CreateTableAs&) const { return "CreateTableAs"; }
  std::string_view operator()(const AlterTable&) const { return "AlterTable"; }
  std::string_view operator()(const Insert&) const { return "Insert"; }
  std::string_view operator()(const Select&) const { return "Select"; }
  std::string_view operator()(const Update&) const { return "Update"; }
  std::string_view operator()(const Delete&) const { return "Delete"; }
  std::string_view operator()(const DropTable&) const { return "DropTable"; }
  std::string_view operator()(const Truncate&) const { return "Truncate"; }
  std::string_view operator()(const CreateIndex&) const { return "CreateIndex"; }
  std::string_view operator()(const DropIndex&) const { return "DropIndex"; }
  std::string_view operator()(const CreateView&) const { return "CreateView"; }
  std::string_view operator()(const DropView&) const { return "DropView"; }
  std::string_view operator()(const SetQuery&) const { return "SetQuery"; }
  std::string_view operator()(const ShowViews&) const { return "ShowViews"; }
  std::string_view operator()(const ShowTables&) const { return "ShowTables"; }
  std::string_view operator()(const ShowColumns&) const { return "ShowColumns"; }
  std::string_view operator()(const ShowIndexes&) const { return "ShowIndexes"; }
  std::string_view operator()(const ShowConstraints&) const { return "ShowConstraints"; }
  std::string_view operator()(const Analyze&) const { return "Analyze"; }
  std::string_view operator()(const Explain&) const { return "Explain"; }
  std::string_view operator()(const TxnOp&) const { return "Txn"; }
};

}  // namespace statement_detail

std::string_view sql_statement_kind_name(const SqlStatement& s) {
  return std::visit(statement_detail::KindName{}, s.stmt);
}

}  // namespace quorvyn::sql
