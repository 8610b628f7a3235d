// The process-wide slot holding the source through which SQL reads document,
// vector and graph data. Engine start-up installs it; until then queries that
// need it are refused. A later installation replaces the earlier source;
// readers keep the handle they took, so a replacement never pulls a source
// out from under a running query.
#pragma once

#include <memory>

#include "base/error.h"

namespace quorvyn::sql {

// Lets SQL read rows of document collections, vector collections and graph
// nodes and edges. The engine start-up defines the implementation.
class ForeignDataSource {
 public:
  virtual ~ForeignDataSource() = default;
};

// Puts `source` into the slot, dropping the slot's reference to any earlier one.
void sql_install_foreign_source(std::shared_ptr<ForeignDataSource> source);

// The installed source, or none while the slot is empty.
std::shared_ptr<ForeignDataSource> sql_foreign_source();

// The installed source, or the refusal of a query that needs it (InvalidRequest).
base::Result<std::shared_ptr<ForeignDataSource>> sql_foreign_source_required();

}  // namespace quorvyn::sql
