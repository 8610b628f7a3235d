// Execution budgets of one statement: its memory limit, CPU budget and
// deadline, the counters charged against them, and a state that a CANCEL or
// an expired deadline flips. One ExecContext is shared by every thread working
// for a request; the executing thread holds it in a thread-local slot, and
// long-running loops call the checks below. Every stop text ends in "no
// partial write was kept": the executor abandons the statement, so none of
// its writes are committed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/error.h"
#include "config/config_server.h"

namespace quorvyn::core {

enum class ExecState : std::uint8_t { Running = 0, TimedOut = 1, Cancelled = 2 };

struct ExecContext {
  std::optional<std::uint64_t> memory_limit_bytes;
  std::optional<std::uint64_t> cpu_budget_ns;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  std::atomic<std::uint64_t> memory_read_bytes{0};
  std::atomic<std::uint64_t> cpu_used_ns{0};
  std::atomic<std::uint8_t> state{static_cast<std::uint8_t>(ExecState::Running)};

  ExecState current_state() const noexcept { return static_cast<ExecState>(state.load(std::memory_order_acquire)); }
  // Running -> to, only from Running; true when this call made the move.
  bool move_from_running(ExecState to) noexcept;
};

// The statement time limit in ms (0 = none): the request's timeout capped at
// max_statement_timeout_ms when that is set, else statement_timeout_ms.
std::uint64_t pipeline_statement_time_limit_ms(const config::ResourcesConfig& resources,
                                               std::optional<std::uint64_t> request_timeout_ms);

// The context of one request: budgets from [resources], deadline = now + the
// statement time limit when there is one.
std::shared_ptr<ExecContext> pipeline_new_exec_context(const config::ResourcesConfig& resources,
                                                       std::optional<std::uint64_t> request_timeout_ms);

// Installs `context` (may be null) in the calling thread's slot, resets the
// thread's check counter and starts CPU charging now; returns the replaced one.
std::shared_ptr<ExecContext> pipeline_set_execution_context(std::shared_ptr<ExecContext> context);
std::shared_ptr<ExecContext> pipeline_current_exec_context();

// Installs a context for a scope and puts the previous one back afterwards.
class ExecContextScope {
 public:
  explicit ExecContextScope(std::shared_ptr<ExecContext> context)
      : previous_(pipeline_set_execution_context(std::move(context))) {}
  ~ExecContextScope() { pipeline_set_execution_context(std::move(previous_)); }
  ExecContextScope(const ExecContextScope&) = delete;
  ExecContextScope& operator=(const ExecContextScope&) = delete;

 private:
  std::shared_ptr<ExecContext> previous_;
};

struct MemoryBudgetLeft {
  bool has_limit = false;
  std::uint64_t remaining_bytes = 0;
};
MemoryBudgetLeft pipeline_remaining_memory_budget();

// Charges bytes read to the current context; InvalidRequest once over the limit
// (the bytes stay charged).
base::Status pipeline_charge_memory_budget(std::uint64_t bytes);
// Charges the time since this thread's last charge; Timeout once over budget.
base::Status pipeline_charge_cpu_budget(ExecContext& context);

// Cancelled or Timeout with the stop text.
base::EngineError pipeline_stopped_error(bool cancelled);

// The periodic check for loops: the stop state on every call, the CPU budget
// and the deadline on every 256th call since the context was installed.
base::Status core_exec_check_budget();
// The scan check: state, CPU budget and deadline on every call.
base::Status core_exec_check_scan();

}  // namespace quorvyn::core
