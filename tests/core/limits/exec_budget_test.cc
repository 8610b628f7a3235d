#include "core/limits/exec_budget.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/limits/inflight_registry.h"

namespace quorvyn::core {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kCancelledText = "the statement was cancelled; no partial write was kept";
constexpr std::string_view kTimeLimitText =
    "the statement exceeded its time limit and was stopped; no partial write was kept";

std::shared_ptr<ExecContext> with_past_deadline() {
  auto c = std::make_shared<ExecContext>();
  c->deadline = std::chrono::steady_clock::now() - 1s;
  return c;
}

TEST(ExecBudget, NoLimitsMeansEveryCheckSucceeds) {
  config::ResourcesConfig r;
  r.max_statement_timeout_ms = 0;
  auto c = pipeline_new_exec_context(r, std::nullopt);
  EXPECT_FALSE(c->memory_limit_bytes || c->cpu_budget_ns || c->deadline);
  ExecContextScope scope(c);
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(core_exec_check_budget());
  EXPECT_TRUE(core_exec_check_scan());
  EXPECT_TRUE(pipeline_charge_memory_budget(std::uint64_t{1} << 40));
  EXPECT_FALSE(pipeline_remaining_memory_budget().has_limit);
  EXPECT_EQ(c->cpu_used_ns.load(), 0u);
}

TEST(ExecBudget, PastDeadlineIsNoticedOnThe256thCheck) {
  auto c = with_past_deadline();
  ExecContextScope scope(c);
  for (int i = 1; i < 256; ++i) ASSERT_TRUE(core_exec_check_budget()) << i;
  auto s = core_exec_check_budget();
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind(), base::EngineError::Kind::Timeout);
  EXPECT_EQ(s.error().message(), kTimeLimitText);
  EXPECT_EQ(c->current_state(), ExecState::TimedOut);
  // Once stopped, every call fails at once.
  EXPECT_FALSE(core_exec_check_budget());
}

TEST(ExecBudget, ReinstallingResetsTheCheckRhythm) {
  auto c = with_past_deadline();
  ExecContextScope scope(c);
  for (int i = 1; i < 200; ++i) ASSERT_TRUE(core_exec_check_budget());
  pipeline_set_execution_context(c);
  for (int i = 1; i < 256; ++i) ASSERT_TRUE(core_exec_check_budget()) << i;
  EXPECT_FALSE(core_exec_check_budget());
}

TEST(ExecBudget, ScanCheckSeesTheDeadlineOnEveryCall) {
  ExecContextScope scope(with_past_deadline());
  auto s = core_exec_check_scan();
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind(), base::EngineError::Kind::Timeout);
}

TEST(ExecBudget, CancelIsSeenByTheVeryNextCheckAndOnlyForTheMatchingSession) {
  auto registry = pipeline_new_inflight_registry();
  auto mine = std::make_shared<ExecContext>();
  auto other = std::make_shared<ExecContext>();
  mine->deadline = std::chrono::steady_clock::now() + 1h;
  auto reg_mine = registry->add("session-a", "r1", mine);
  auto reg_other = registry->add("session-b", "r1", other);

  ExecContextScope scope(mine);
  ASSERT_TRUE(core_exec_check_budget());
  EXPECT_EQ(pipeline_cancel_inflight(*registry, "session-a", "r1"), 1u);
  auto s = core_exec_check_budget();
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind(), base::EngineError::Kind::Cancelled);
  EXPECT_EQ(s.error().message(), kCancelledText);
  EXPECT_EQ(s.error().to_string().find("no partial write was kept") != std::string::npos, true);
  EXPECT_EQ(other->current_state(), ExecState::Running);
  // Cancelling again, or an unknown request, moves nothing.
  EXPECT_EQ(pipeline_cancel_inflight(*registry, "session-a", "r1"), 0u);
  EXPECT_EQ(pipeline_cancel_inflight(*registry, "session-a", "r2"), 0u);
  reg_mine.reset();
  EXPECT_EQ(registry->size(), 1u);
}

TEST(ExecBudget, CancelOfATimedOutRequestCountsNothing) {
  auto registry = pipeline_new_inflight_registry();
  auto c = with_past_deadline();
  auto reg = registry->add("s", "r", c);
  {
    ExecContextScope scope(c);
    ASSERT_FALSE(core_exec_check_scan());
  }
  EXPECT_EQ(pipeline_cancel_inflight(*registry, "s", "r"), 0u);
  EXPECT_EQ(c->current_state(), ExecState::TimedOut);
}

TEST(ExecBudget, MemoryChargeFailsPastTheLimitAndKeepsTheBytes) {
  config::ResourcesConfig r;
  r.max_query_memory_mb = 1;
  auto c = pipeline_new_exec_context(r, std::nullopt);
  ExecContextScope scope(c);
  ASSERT_TRUE(pipeline_charge_memory_budget(1048570));
  EXPECT_EQ(pipeline_remaining_memory_budget().remaining_bytes, 6u);
  auto s = pipeline_charge_memory_budget(10);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind(), base::EngineError::Kind::InvalidRequest);
  EXPECT_EQ(s.error().message(),
            "the statement read more than its memory limit of 1 MB ([resources] max_query_memory_mb) and was stopped; "
            "no partial write was kept. Narrow it with a WHERE or LIMIT, or raise the limit");
  EXPECT_EQ(c->memory_read_bytes.load(), 1048580u);
  EXPECT_TRUE(pipeline_remaining_memory_budget().has_limit);
  EXPECT_EQ(pipeline_remaining_memory_budget().remaining_bytes, 0u);
}

TEST(ExecBudget, CpuBudgetMessageNamesTheConfiguredMilliseconds) {
  config::ResourcesConfig r;
  r.max_query_cpu_ms = 1500;
  auto c = pipeline_new_exec_context(r, std::nullopt);
  EXPECT_EQ(c->cpu_budget_ns, 1500000000u);
  ExecContextScope scope(c);
  c->cpu_used_ns = *c->cpu_budget_ns;  // already spent: the next charge passes it
  std::this_thread::sleep_for(1ms);
  auto s = pipeline_charge_cpu_budget(*c);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().kind(), base::EngineError::Kind::Timeout);
  EXPECT_EQ(s.error().message(),
            "the statement used more than its CPU budget of 1500 ms ([resources] max_query_cpu_ms) and was stopped; "
            "no partial write was kept");
}

TEST(ExecBudget, StatementTimeLimitChoice) {
  struct Case {
    std::uint64_t statement, max;
    std::optional<std::uint64_t> request;
    std::uint64_t want;
  };
  const Case cases[] = {
      {0, 0, std::nullopt, 0}, {500, 0, std::nullopt, 500}, {500, 1000, 5000, 1000},
      {500, 0, 5000, 5000},    {500, 1000, 200, 200},
  };
  for (const auto& k : cases) {
    config::ResourcesConfig r;
    r.statement_timeout_ms = k.statement;
    r.max_statement_timeout_ms = k.max;
    EXPECT_EQ(pipeline_statement_time_limit_ms(r, k.request), k.want);
  }
}

TEST(ExecBudget, RequestExecutionInstallsRegistersAndUndoesBoth) {
  auto registry = pipeline_new_inflight_registry();
  config::ResourcesConfig r;
  {
    RequestExecution run(pipeline_new_exec_context(r, 60000), registry.get(), "sess", "req-1");
    EXPECT_EQ(pipeline_current_exec_context(), run.context());
    EXPECT_EQ(registry->size(), 1u);
    EXPECT_EQ(pipeline_cancel_inflight(*registry, "sess", "req-1"), 1u);
    auto s = core_exec_check_budget();
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().kind(), base::EngineError::Kind::Cancelled);
  }
  EXPECT_EQ(registry->size(), 0u);
  EXPECT_EQ(pipeline_current_exec_context(), nullptr);
  // A session without a key is not registered, so it cannot be cancelled.
  RequestExecution keyless(pipeline_new_exec_context(r, std::nullopt), registry.get(), std::nullopt, "req-2");
  EXPECT_EQ(registry->size(), 0u);
}

TEST(ExecBudget, ContextSlotIsPerThreadAndRestoredByTheScope) {
  auto c = std::make_shared<ExecContext>();
  {
    ExecContextScope scope(c);
    EXPECT_EQ(pipeline_current_exec_context(), c);
    std::thread([] { EXPECT_EQ(pipeline_current_exec_context(), nullptr); }).join();
  }
  EXPECT_EQ(pipeline_current_exec_context(), nullptr);
}

}  // namespace
}  // namespace quorvyn::core
