#include "model/sql_op.h"

namespace quorvyn::model {

namespace sql_op_detail {

template <typename T>
base::RecordSpec<T> statement_spec(std::string_view name) {
  return base::RecordSpec<T>(std::string(name))
      .required(kSqlOpFields[0], &T::sql)
      .optional(kSqlOpFields[1], &T::params);
}

}  // namespace sql_op_detail

const base::EnumSpec<SqlOp>& op_sql_op_spec() {
  static const auto spec = base::EnumSpec<SqlOp>("SqlOp")
                               .record(kSqlOpNames[0], sql_op_detail::statement_spec<SqlQuery>("Query"))
                               .record(kSqlOpNames[1], sql_op_detail::statement_spec<SqlExec>("Exec"));
  return spec;
}

base::Result<SqlOp> op_sql_op_from_value(std::string_view name, const nlohmann::json* payload) {
  if (!payload) return op_sql_op_spec().read_variant(name, std::nullopt);
  return op_sql_op_spec().read_variant(name, base::JsonNode(*payload, 2));
}

}  // namespace quorvyn::model
