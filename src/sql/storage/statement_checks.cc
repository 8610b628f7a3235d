#include "sql/storage/statement_checks.h"

#include "core/limits/exec_budget.h"

namespace quorvyn::sql {
namespace statement_checks_detail {

SqlStatementChecks*& current() {
  thread_local SqlStatementChecks* c = nullptr;
  return c;
}

}  // namespace statement_checks_detail

SqlStatementChecksScope::SqlStatementChecksScope(SqlStatementChecks checks)
    : previous_(statement_checks_detail::current()), checks_(std::move(checks)) {
  statement_checks_detail::current() = &checks_;
}

SqlStatementChecksScope::~SqlStatementChecksScope() { statement_checks_detail::current() = previous_; }

base::Status sql_statement_cpu_check() {
  auto* c = statement_checks_detail::current();
  // Without checks of its own the statement answers to the request's
  // execution context: its cancel, deadline and CPU budget.
  if (c == nullptr || !c->cpu_check) return core::core_exec_check_scan();
  return c->cpu_check();
}

base::Status sql_statement_charge_memory(std::uint64_t bytes) {
  auto* c = statement_checks_detail::current();
  if (c == nullptr || !c->charge_memory) return core::pipeline_charge_memory_budget(bytes);
  return c->charge_memory(bytes);
}

}  // namespace quorvyn::sql
