#include "core/limits/admission.h"

#include <gtest/gtest.h>

#include <thread>

namespace quorvyn::core {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kMb = std::uint64_t{1} << 20;

struct FakeMemory {
  std::optional<std::uint64_t> rss;
  int samples = 0;
  std::chrono::steady_clock::time_point now{};
};

std::unique_ptr<AdmissionControl> make_control(FakeMemory& m, std::uint64_t limit_mb, std::uint64_t fg = 2) {
  config::ResourcesConfig r;
  r.max_memory_mb = limit_mb;
  r.foreground_workers = fg;
  auto c = pipeline_admission_new(
      r,
      [&m] {
        ++m.samples;
        return m.rss;
      },
      [&m] { return m.now; });
  EXPECT_TRUE(c.has_value());
  return std::move(*c);
}

TEST(AdmissionMemory, RefusesAboveLimitAndResumesOnlyAtTheResumeMark) {
  FakeMemory m;
  auto c = make_control(m, 100);
  EXPECT_EQ(c->limit_bytes(), 100 * kMb);
  EXPECT_EQ(c->resume_bytes(), 100 * kMb / 100 * 90);
  struct Step {
    std::uint64_t rss_mb;
    bool refused;
  };
  // Exactly at the limit admits; above refuses; between the marks keeps refusing.
  const Step steps[] = {{100, false}, {101, true}, {95, true}, {91, true}, {90, false}, {95, false}};
  testing::internal::CaptureStderr();
  for (const auto& s : steps) {
    m.now += 250ms;
    m.rss = s.rss_mb * kMb;
    auto d = pipeline_admit_memory(*c);
    EXPECT_EQ(std::holds_alternative<MemoryRefused>(d), s.refused) << s.rss_mb;
    if (auto* r = std::get_if<MemoryRefused>(&d)) {
      EXPECT_EQ(r->limit_bytes, 100 * kMb);
      EXPECT_EQ(r->last_rss, s.rss_mb * kMb);
      EXPECT_EQ(r->resume_bytes, c->resume_bytes());
    }
  }
  EXPECT_EQ(c->refusals(), 3u);
  // One warning when the gate closes and one when it opens again.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[WARN] resources: process resident memory 101 MB exceeds [resources] max_memory_mb = 100; refusing new "
            "requests until it falls below 90 MB\n"
            "[WARN] resources: process resident memory 90 MB is back under the resume mark (90 MB of [resources] "
            "max_memory_mb = 100); admitting requests again\n");
}

TEST(AdmissionMemory, SamplesAtMostOncePer250MsAndKeepsStateWhenUnreadable) {
  FakeMemory m;
  m.rss = 200 * kMb;
  auto c = make_control(m, 100);
  EXPECT_TRUE(std::holds_alternative<MemoryRefused>(pipeline_admit_memory(*c)));
  m.rss = 1 * kMb;
  m.now += 249ms;
  EXPECT_TRUE(std::holds_alternative<MemoryRefused>(pipeline_admit_memory(*c)));
  EXPECT_EQ(m.samples, 1);
  m.rss.reset();  // the sampler cannot tell: nothing changes
  m.now += 1ms;
  EXPECT_TRUE(std::holds_alternative<MemoryRefused>(pipeline_admit_memory(*c)));
  EXPECT_EQ(m.samples, 2);
  m.rss = 1 * kMb;
  m.now += 250ms;
  EXPECT_TRUE(std::holds_alternative<AdmitMemory>(pipeline_admit_memory(*c)));
}

TEST(AdmissionMemory, HugeLimitSaturates) {
  FakeMemory m;
  auto c = make_control(m, std::uint64_t{1} << 44);
  EXPECT_EQ(c->limit_bytes(), std::numeric_limits<std::uint64_t>::max());
}

TEST(AdmissionNew, RefusesWithTheResourcesValidationText) {
  config::ResourcesConfig r;
  r.max_memory_mb = 0;
  auto c = pipeline_admission_new(r, [] { return std::optional<std::uint64_t>(); });
  ASSERT_FALSE(c.has_value());
  EXPECT_EQ(c.error(),
            "[resources] max_memory_mb must be >= 1: it is a process memory ceiling, and a ceiling of zero would "
            "refuse every request");
}

TEST(AdmissionSlots, ThirdRequestWithTwoSlotsIsBusyAfterItsWait) {
  FakeMemory m;
  auto c = make_control(m, 100, 2);
  auto a = pipeline_admit_execution(c->foreground(), 10ms);
  auto b = pipeline_admit_execution(c->foreground(), 10ms);
  ASSERT_TRUE(std::holds_alternative<SlotGuard>(a));
  ASSERT_TRUE(std::holds_alternative<SlotGuard>(b));
  auto third = pipeline_admit_execution(c->foreground(), 20ms);
  ASSERT_TRUE(std::holds_alternative<ExecutionBusy>(third));
  const auto& busy = std::get<ExecutionBusy>(third);
  EXPECT_EQ(busy.name, "foreground_workers");
  EXPECT_EQ(busy.max, 2u);
  EXPECT_EQ(busy.wait, 20ms);
  EXPECT_EQ(c->foreground().waits(), 1u);
  EXPECT_EQ(c->foreground().timeouts(), 1u);

  // The try form never waits and counts no wait.
  EXPECT_FALSE(pipeline_try_execution_slot(c->foreground()).has_value());
  EXPECT_EQ(c->foreground().waits(), 1u);

  std::get<SlotGuard>(a).release();
  EXPECT_EQ(c->foreground().in_use(), 1u);
  auto again = pipeline_try_execution_slot(c->foreground());
  EXPECT_TRUE(again.has_value());
  EXPECT_EQ(c->foreground().in_use(), 2u);
}

TEST(AdmissionSlots, ReleaseDuringTheWaitGrantsTheWaiter) {
  FakeMemory m;
  auto c = make_control(m, 100, 1);
  auto held = pipeline_admit_execution(c->foreground(), 0ms);
  ASSERT_TRUE(std::holds_alternative<SlotGuard>(held));
  std::atomic<bool> granted{false};
  std::thread waiter([&] {
    auto r = pipeline_admit_execution(c->foreground(), 30s);
    granted = std::holds_alternative<SlotGuard>(r);
  });
  while (c->foreground().waits() == 0) std::this_thread::yield();
  std::get<SlotGuard>(held).release();
  waiter.join();
  EXPECT_TRUE(granted.load());
  EXPECT_EQ(c->foreground().in_use(), 0u);  // the waiter's guard went away with its thread
  EXPECT_EQ(c->foreground().timeouts(), 0u);
}

TEST(AdmissionSlots, ZeroMaxCountsAsOneAndReleaseNeverGoesBelowZero) {
  SlotPool pool("background_workers", 0);
  EXPECT_EQ(pool.max(), 1u);
  EXPECT_TRUE(pool.try_take());
  EXPECT_FALSE(pool.try_take());
  pool.release();
  pool.release();
  EXPECT_EQ(pool.in_use(), 0u);
}

TEST(AdmissionSampler, ReadsThisProcessResidentMemory) {
  auto rss = admission_sample_resident_bytes();
  ASSERT_TRUE(rss.has_value());
  EXPECT_GT(*rss, 0u);
}

}  // namespace
}  // namespace quorvyn::core
