// The SQL family: one SQL text with its parameter values, sent as Query (a
// read) or Exec (a statement run for its effect). Both variants are records:
// {"Query": {"sql": "...", "params": [...]}}; `params` defaults to empty and
// holds arbitrary JSON values as given.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/enum_spec.h"

namespace quorvyn::model {

struct SqlQuery {
  std::string sql;
  std::vector<nlohmann::json> params;
};

struct SqlExec {
  std::string sql;
  std::vector<nlohmann::json> params;
};

using SqlOp = std::variant<SqlQuery, SqlExec>;

inline constexpr std::array<std::string_view, 2> kSqlOpNames = {"Query", "Exec"};
inline constexpr std::array<std::string_view, 2> kSqlOpFields = {"sql", "params"};

// Value and text readers of the family payload (variant name and payload).
const base::EnumSpec<SqlOp>& op_sql_op_spec();

// Value form: the variant name and its payload (absent for a bare name).
base::Result<SqlOp> op_sql_op_from_value(std::string_view name, const nlohmann::json* payload);

}  // namespace quorvyn::model
