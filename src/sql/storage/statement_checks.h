// The per-statement checks a long storage read runs between pages: the
// statement's cancellation, time limit and CPU budget before each page, and its
// memory limit after each page. The statement runner installs the checks of
// the statement it runs on the current thread; with none installed the checks
// of the request's execution context on the thread apply (core/limits), and
// without that context every check succeeds.
#pragma once

#include <cstdint>
#include <functional>

#include "base/error.h"

namespace quorvyn::sql {

struct SqlStatementChecks {
  std::function<base::Status()> cpu_check;                   // cancelled / timed out / CPU budget
  std::function<base::Status(std::uint64_t)> charge_memory;  // bytes read by the statement
};

// Installs `checks` for the current thread while the scope lives (nests).
class SqlStatementChecksScope {
 public:
  explicit SqlStatementChecksScope(SqlStatementChecks checks);
  ~SqlStatementChecksScope();
  SqlStatementChecksScope(const SqlStatementChecksScope&) = delete;
  SqlStatementChecksScope& operator=(const SqlStatementChecksScope&) = delete;

 private:
  SqlStatementChecks* previous_;
  SqlStatementChecks checks_;
};

base::Status sql_statement_cpu_check();
base::Status sql_statement_charge_memory(std::uint64_t bytes);

}  // namespace quorvyn::sql
