// The process-wide registry of plugin functions: SQL functions that are not
// built in and are called by name. Keys are names in ASCII lower case; an
// entry is shared, so a caller keeps using the entry it looked up even if the
// registry changes meanwhile. Readers (lookups, the name list, `__plugin` call
// rewriting, evaluation) share one reader-writer lock. The registry starts
// empty; nothing in the engine fills it yet, and registration exists for the
// embedding program and for tests.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "sql/types/sql_value.h"

namespace quorvyn::sql {

struct SqlPluginFunction {
  std::string name;  // as registered; the registry key is its lower-case form
  // Evaluates one call on already-evaluated arguments.
  std::function<base::Result<SqlValue>(std::span<const SqlValue>)> call;
};

using SqlPluginFunctionRef = std::shared_ptr<const SqlPluginFunction>;

// The entry registered under `name` (compared with ASCII letters folded to
// lower case, other bytes unchanged), or none.
std::optional<SqlPluginFunctionRef> sql_function_registry_lookup(std::string_view name);

// Every registered name, sorted in ascending byte order.
std::vector<std::string> sql_function_registry_names();

// Adds or replaces the entry under its name's lower-case form.
void sql_function_registry_register(SqlPluginFunction fn);
// Returns the registry to its start-up state (absent).
void sql_function_registry_clear();

}  // namespace quorvyn::sql
