#include "core/limits/exec_budget.h"

#include <fmt/format.h>

#include <limits>

namespace quorvyn::core {

namespace exec_budget_detail {

constexpr std::uint64_t kBytesPerMb = 1048576;
constexpr std::uint64_t kNsPerMs = 1000000;
constexpr std::uint32_t kCheckSpacingMask = 0xFF;

struct ThreadSlot {
  std::shared_ptr<ExecContext> context;
  std::uint32_t checks = 0;
  std::uint64_t last_charge_ns = 0;
};

ThreadSlot& thread_slot() {
  thread_local ThreadSlot slot;
  return slot;
}

// Nanoseconds on one monotonic clock measured from a process-wide start.
std::uint64_t exec_clock_ns() {
  static const auto start = std::chrono::steady_clock::now();
  auto d = std::chrono::steady_clock::now() - start;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t r = 0;
  if (__builtin_mul_overflow(a, b, &r)) return std::numeric_limits<std::uint64_t>::max();
  return r;
}

base::Status check_state(const ExecContext& c) {
  switch (c.current_state()) {
    case ExecState::TimedOut:
      return base::fail(pipeline_stopped_error(false));
    case ExecState::Cancelled:
      return base::fail(pipeline_stopped_error(true));
    case ExecState::Running:
      break;
  }
  return {};
}

// CPU charge, then the deadline.
base::Status check_clock(ExecContext& c) {
  if (auto s = pipeline_charge_cpu_budget(c); !s) return s;
  if (c.deadline && std::chrono::steady_clock::now() >= *c.deadline) {
    c.move_from_running(ExecState::TimedOut);
    return base::fail(pipeline_stopped_error(false));
  }
  return {};
}

}  // namespace exec_budget_detail

bool ExecContext::move_from_running(ExecState to) noexcept {
  auto expected = static_cast<std::uint8_t>(ExecState::Running);
  return state.compare_exchange_strong(expected, static_cast<std::uint8_t>(to), std::memory_order_acq_rel);
}

std::uint64_t pipeline_statement_time_limit_ms(const config::ResourcesConfig& resources,
                                               std::optional<std::uint64_t> request_timeout_ms) {
  if (request_timeout_ms) {
    if (resources.max_statement_timeout_ms != 0) {
      return std::min(*request_timeout_ms, resources.max_statement_timeout_ms);
    }
    return *request_timeout_ms;
  }
  return resources.statement_timeout_ms;
}

std::shared_ptr<ExecContext> pipeline_new_exec_context(const config::ResourcesConfig& resources,
                                                       std::optional<std::uint64_t> request_timeout_ms) {
  using exec_budget_detail::saturating_mul;
  auto c = std::make_shared<ExecContext>();
  if (resources.max_query_memory_mb != 0) {
    c->memory_limit_bytes = saturating_mul(resources.max_query_memory_mb, exec_budget_detail::kBytesPerMb);
  }
  if (resources.max_query_cpu_ms != 0) {
    c->cpu_budget_ns = saturating_mul(resources.max_query_cpu_ms, exec_budget_detail::kNsPerMs);
  }
  if (std::uint64_t limit = pipeline_statement_time_limit_ms(resources, request_timeout_ms); limit != 0) {
    // A limit past what the clock can hold is no limit in practice.
    constexpr std::uint64_t kLongestMs = std::uint64_t{1} << 40;
    c->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::min(limit, kLongestMs));
  }
  return c;
}

std::shared_ptr<ExecContext> pipeline_set_execution_context(std::shared_ptr<ExecContext> context) {
  auto& slot = exec_budget_detail::thread_slot();
  auto previous = std::move(slot.context);
  slot.context = std::move(context);
  slot.checks = 0;
  slot.last_charge_ns = exec_budget_detail::exec_clock_ns();
  return previous;
}

std::shared_ptr<ExecContext> pipeline_current_exec_context() { return exec_budget_detail::thread_slot().context; }

MemoryBudgetLeft pipeline_remaining_memory_budget() {
  const auto& c = exec_budget_detail::thread_slot().context;
  if (!c || !c->memory_limit_bytes) return {};
  const std::uint64_t used = c->memory_read_bytes.load(std::memory_order_relaxed);
  const std::uint64_t limit = *c->memory_limit_bytes;
  return {true, used >= limit ? 0 : limit - used};
}

base::Status pipeline_charge_memory_budget(std::uint64_t bytes) {
  const auto& c = exec_budget_detail::thread_slot().context;
  if (!c || !c->memory_limit_bytes) return {};
  const std::uint64_t total = c->memory_read_bytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  if (*c->memory_limit_bytes < total) {
    return base::fail(base::EngineError::invalid_request(fmt::format(
        "the statement read more than its memory limit of {} MB ([resources] max_query_memory_mb) and was stopped; no "
        "partial write was kept. Narrow it with a WHERE or LIMIT, or raise the limit",
        *c->memory_limit_bytes / exec_budget_detail::kBytesPerMb)));
  }
  return {};
}

base::Status pipeline_charge_cpu_budget(ExecContext& context) {
  if (!context.cpu_budget_ns) return {};
  auto& slot = exec_budget_detail::thread_slot();
  const std::uint64_t now = exec_budget_detail::exec_clock_ns();
  const std::uint64_t spent = now > slot.last_charge_ns ? now - slot.last_charge_ns : 0;
  slot.last_charge_ns = now;
  const std::uint64_t total = context.cpu_used_ns.fetch_add(spent, std::memory_order_relaxed) + spent;
  if (*context.cpu_budget_ns < total) {
    return base::fail(base::EngineError::timeout(
        fmt::format("the statement used more than its CPU budget of {} ms ([resources] max_query_cpu_ms) and was "
                    "stopped; no partial write was kept",
                    *context.cpu_budget_ns / exec_budget_detail::kNsPerMs)));
  }
  return {};
}

base::EngineError pipeline_stopped_error(bool cancelled) {
  if (cancelled) return base::EngineError::cancelled("the statement was cancelled; no partial write was kept");
  return base::EngineError::timeout("the statement exceeded its time limit and was stopped; no partial write was kept");
}

base::Status core_exec_check_budget() {
  auto& slot = exec_budget_detail::thread_slot();
  if (!slot.context) return {};
  ExecContext& c = *slot.context;
  if (auto s = exec_budget_detail::check_state(c); !s) return s;
  if (!c.deadline && !c.cpu_budget_ns) return {};
  if ((++slot.checks & exec_budget_detail::kCheckSpacingMask) != 0) return {};
  return exec_budget_detail::check_clock(c);
}

base::Status core_exec_check_scan() {
  auto& slot = exec_budget_detail::thread_slot();
  if (!slot.context) return {};
  ExecContext& c = *slot.context;
  if (auto s = exec_budget_detail::check_state(c); !s) return s;
  return exec_budget_detail::check_clock(c);
}

}  // namespace quorvyn::core
