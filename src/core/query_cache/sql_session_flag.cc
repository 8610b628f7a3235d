#include "core/query_cache/sql_session_flag.h"

namespace quorvyn::core {

namespace sql_session_flag_detail {
thread_local bool g_sql_session_raised = false;
}  // namespace sql_session_flag_detail

bool query_cache_sql_session_flag() noexcept { return sql_session_flag_detail::g_sql_session_raised; }

bool query_cache_set_sql_session_flag(bool raised) noexcept {
  bool previous = sql_session_flag_detail::g_sql_session_raised;
  sql_session_flag_detail::g_sql_session_raised = raised;
  return previous;
}

}  // namespace quorvyn::core
