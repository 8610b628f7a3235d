// The per-thread SQL-session flag: the SQL layer raises it while it works on
// the thread for a session that holds state of its own (an open transaction,
// session settings), and restores it afterwards. While it is raised the query
// cache neither gives a default policy, nor builds a key, nor reads or fills.
#pragma once

namespace quorvyn::core {

bool query_cache_sql_session_flag() noexcept;
// Sets the flag and returns its previous value.
bool query_cache_set_sql_session_flag(bool raised) noexcept;

class SqlSessionFlagScope {
 public:
  explicit SqlSessionFlagScope(bool raised) : previous_(query_cache_set_sql_session_flag(raised)) {}
  ~SqlSessionFlagScope() { query_cache_set_sql_session_flag(previous_); }
  SqlSessionFlagScope(const SqlSessionFlagScope&) = delete;
  SqlSessionFlagScope& operator=(const SqlSessionFlagScope&) = delete;

 private:
  bool previous_;
};

}  // namespace quorvyn::core
