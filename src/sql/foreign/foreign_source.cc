#include "sql/foreign/foreign_source.h"

#include <mutex>
#include <shared_mutex>
#include <utility>

#include "base/ascii_text.h"
#include "sql/parser/parser.h"

namespace quorvyn::sql {
namespace foreign_source_detail {

struct Slot {
  std::shared_mutex lock;
  std::shared_ptr<ForeignRowSource> source;
};

Slot& slot() {
  static Slot s;
  return s;
}

}  // namespace foreign_source_detail

void sql_install_foreign_source(std::shared_ptr<ForeignRowSource> source) {
  auto& s = foreign_source_detail::slot();
  std::shared_ptr<ForeignRowSource> previous;
  {
    std::unique_lock guard(s.lock);
    previous = std::exchange(s.source, std::move(source));
  }
  // `previous` drops its reference here, outside the lock: a source's
  // destructor must not run while readers wait.
}

std::shared_ptr<ForeignRowSource> sql_foreign_source() {
  auto& s = foreign_source_detail::slot();
  std::shared_lock guard(s.lock);
  return s.source;
}

base::Result<std::shared_ptr<ForeignRowSource>> sql_foreign_source_required() {
  auto source = sql_foreign_source();
  if (!source) {
    return base::fail(
        base::EngineError::invalid_request("SQL over document, vector and graph data needs the server runtime"));
  }
  return source;
}

bool sql_is_foreign_table_name(std::string_view name) {
  const std::string lower = base::ascii_lower(name);
  const std::string_view l = lower;
  if (l.starts_with("doc__") || l.starts_with("vec__")) return l.size() > 5;
  if (l.starts_with("graph__") || l.starts_with("cache__")) return l.size() > 7;
  return false;
}

}  // namespace quorvyn::sql
