// DROP statements, the IF [NOT] EXISTS helpers shared with CREATE, and the
// check that turns a view's SELECT into the form in which it is stored.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "base/error.h"
#include "sql/ast/select.h"
#include "sql/ast/statement.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {

// The refusals of the statement kinds this dialect does not have; CREATE and
// DROP fill "CREATE {}" and "DROP {}" with them.
inline constexpr std::string_view kSqlTriggerRefusal =
    "TRIGGER is not supported in this release: a trigger needs an execution and ordering model (when it runs "
    "relative to the statement that fired it, and to other triggers) that this engine has no way to express; the "
    "supported statements are CREATE TABLE, CREATE VIEW and CREATE [UNIQUE] INDEX";
inline constexpr std::string_view kSqlMaterializedRefusal =
    "MATERIALIZED VIEW statements are sent on their own, not inside a script or a WITH: CREATE MATERIALIZED VIEW v "
    "AS SELECT ..., REFRESH MATERIALIZED VIEW v to refresh its rows, DROP MATERIALIZED VIEW v. A plain CREATE VIEW "
    "is always current and needs no refresh";

base::Result<SqlStatement> parse_drop(SqlParser& p);
base::Result<bool> parse_if_exists(SqlParser& p);
base::Result<bool> parse_if_not_exists(SqlParser& p);
DropObjectKind parse_drop_object_kind(SqlParser& p);
base::Status parse_drop_trailer(SqlParser& p, std::string_view kind_text);

// A view body must have one source and only constructs that survive being
// expanded into the statements that reference it; its column references lose
// the source qualifier. Returns the rewritten SELECT, or why it is refused
// (a message without the syntax-error prefix).
using ViewBodyResult = std::variant<Select, std::string>;
ViewBodyResult check_view_body(Select select);

// `text` without its qualifier, or the unknown-qualifier message.
struct StrippedColumn {
  bool ok = true;
  std::string text;  // the bare name, or the message
};
StrippedColumn strip_view_qualifier(std::string_view qualifier, std::string_view text);

}  // namespace quorvyn::sql
