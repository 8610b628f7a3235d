// The process-wide slot holding the source through which SQL reads document,
// vector, graph and cache data as read-only tables (doc__x, vec__x, graph__x,
// cache__x). Engine start-up installs it; until then statements that need it
// are refused. A later installation replaces the earlier source; readers keep
// the handle they took, so a replacement never pulls a source out from under a
// running statement, and fetches of different statements run in parallel.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.h"
#include "model/principal.h"
#include "storage/storage.h"

namespace quorvyn::sql {

// Rows as JSON objects, with the columns the caller wants first.
struct JsonRowSet {
  std::vector<std::string> columns;
  std::vector<nlohmann::json> rows;  // one object per row
};

// Implemented by the engine's start-up (it knows the other modules).
class ForeignRowSource {
 public:
  virtual ~ForeignRowSource() = default;
  // The rows of a lower-case foreign-model table name (sql_is_foreign_table_name),
  // read as `principal` may read them under the owning module's rights (none:
  // an internal caller). None when no collection or graph answers to the name.
  virtual base::Result<std::optional<JsonRowSet>> fetch_rows(storage::Storage& s, std::string_view database,
                                                             std::string_view name,
                                                             const model::Principal* principal) = 0;
};

// Puts `source` into the slot, dropping the slot's reference to any earlier one.
void sql_install_foreign_source(std::shared_ptr<ForeignRowSource> source);

// The installed source, or none while the slot is empty.
std::shared_ptr<ForeignRowSource> sql_foreign_source();

// The installed source, or the refusal of a statement that needs it (InvalidRequest).
base::Result<std::shared_ptr<ForeignRowSource>> sql_foreign_source_required();

// True for "doc__" or "vec__" and at least one more byte, or "graph__" or
// "cache__" and at least one more byte, in any ASCII letter case.
bool sql_is_foreign_table_name(std::string_view name);

}  // namespace quorvyn::sql
