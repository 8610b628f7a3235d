#include "sql/foreign/foreign_source.h"

#include <mutex>
#include <shared_mutex>
#include <utility>

namespace quorvyn::sql {
namespace foreign_source_detail {

struct Slot {
  std::shared_mutex lock;
  std::shared_ptr<ForeignDataSource> source;
};

Slot& slot() {
  static Slot s;
  return s;
}

}  // namespace foreign_source_detail

void sql_install_foreign_source(std::shared_ptr<ForeignDataSource> source) {
  auto& s = foreign_source_detail::slot();
  std::shared_ptr<ForeignDataSource> previous;
  {
    std::unique_lock guard(s.lock);
    previous = std::exchange(s.source, std::move(source));
  }
  // `previous` drops its reference here, outside the lock: a source's
  // destructor must not run while readers wait.
}

std::shared_ptr<ForeignDataSource> sql_foreign_source() {
  auto& s = foreign_source_detail::slot();
  std::shared_lock guard(s.lock);
  return s.source;
}

base::Result<std::shared_ptr<ForeignDataSource>> sql_foreign_source_required() {
  auto source = sql_foreign_source();
  if (!source) {
    return base::fail(
        base::EngineError::invalid_request("SQL over document, vector and graph data needs the server runtime"));
  }
  return source;
}

}  // namespace quorvyn::sql
