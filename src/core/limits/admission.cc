#include "core/limits/admission.h"

#include <fmt/format.h>

#include <cstdio>
#include <limits>

#include <unistd.h>

#include "config/config_validate.h"
#include "log/log.h"
#include "platform/thread.h"

namespace quorvyn::core {

namespace admission_detail {

constexpr std::uint64_t kLargestLimitMb = (std::uint64_t{1} << 44) - 1;
// The platform wait takes whole milliseconds and treats 0 as "no limit".
constexpr std::uint64_t kLongestWaitMs = std::numeric_limits<std::uint32_t>::max() - 1;

std::uint64_t mb_of(std::uint64_t bytes) { return bytes >> 20; }

}  // namespace admission_detail

SlotPool::SlotPool(std::string name, std::uint64_t max) : name_(std::move(name)), max_(max == 0 ? 1 : max) {}

void SlotPool::grant_locked() noexcept {
  ++in_use_;
  in_use_published_.store(in_use_, std::memory_order_relaxed);
}

bool SlotPool::try_take() noexcept {
  std::lock_guard lock(mu_);
  if (in_use_ >= max_) return false;
  grant_locked();
  return true;
}

bool SlotPool::take_within(std::chrono::milliseconds wait) noexcept {
  std::unique_lock lock(mu_);
  if (in_use_ < max_) {
    grant_locked();
    return true;
  }
  waits_.fetch_add(1, std::memory_order_relaxed);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (in_use_ >= max_) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      timeouts_.fetch_add(1, std::memory_order_relaxed);
      return false;
    }
    // Raise a fractional remainder to the next whole millisecond so a short
    // wait never turns into a busy spin.
    auto left_ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    std::uint64_t wait_ms = std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max<std::int64_t>(left_ms, 1)),
                                                    admission_detail::kLongestWaitMs);
    const std::uint32_t seen = wake_word_.load(std::memory_order_acquire);
    lock.unlock();
    platform::wait_on_address(wake_word_, seen, wait_ms);
    lock.lock();
  }
  grant_locked();
  return true;
}

void SlotPool::release() noexcept {
  {
    std::lock_guard lock(mu_);
    if (in_use_ > 0) --in_use_;
    in_use_published_.store(in_use_, std::memory_order_relaxed);
    wake_word_.fetch_add(1, std::memory_order_release);
  }
  platform::wake_one(wake_word_);
}

SlotGuard& SlotGuard::operator=(SlotGuard&& o) noexcept {
  if (this != &o) {
    release();
    pool_ = o.pool_;
    o.pool_ = nullptr;
  }
  return *this;
}

void SlotGuard::release() noexcept {
  if (pool_ != nullptr) {
    pool_->release();
    pool_ = nullptr;
  }
}

AdmissionControl::AdmissionControl(const config::ResourcesConfig& resources, MemorySampler sampler,
                                   AdmissionClock clock)
    : sampler_(std::move(sampler)),
      clock_(clock ? std::move(clock) : AdmissionClock([] { return std::chrono::steady_clock::now(); })),
      limit_bytes_(resources.max_memory_mb > admission_detail::kLargestLimitMb
                       ? std::numeric_limits<std::uint64_t>::max()
                       : resources.max_memory_mb << 20),
      resume_bytes_(limit_bytes_ / 100 * 90),
      foreground_("foreground_workers", resources.foreground_workers),
      background_("background_workers", resources.background_workers) {}

void AdmissionControl::sample_locked() {
  std::optional<std::uint64_t> rss = sampler_ ? sampler_() : std::nullopt;
  if (!rss) return;
  last_rss_.store(*rss, std::memory_order_relaxed);
  const bool refusing = refusing_.load(std::memory_order_relaxed);
  using admission_detail::mb_of;
  if (*rss > limit_bytes_ && !refusing) {
    refusing_.store(true, std::memory_order_release);
    log::pipeline_log_warn("resources",
                           fmt::format("process resident memory {} MB exceeds [resources] max_memory_mb = {}; "
                                       "refusing new requests until it falls below {} MB",
                                       mb_of(*rss), mb_of(limit_bytes_), mb_of(resume_bytes_)));
  } else if (*rss <= resume_bytes_ && refusing) {
    refusing_.store(false, std::memory_order_release);
    log::pipeline_log_warn(
        "resources", fmt::format("process resident memory {} MB is back under the resume mark ({} MB of [resources] "
                                 "max_memory_mb = {}); admitting requests again",
                                 mb_of(*rss), mb_of(resume_bytes_), mb_of(limit_bytes_)));
  }
}

std::expected<std::unique_ptr<AdmissionControl>, std::string> pipeline_admission_new(
    const config::ResourcesConfig& resources, MemorySampler sampler, AdmissionClock clock) {
  if (auto message = config::config_check_statement_timeouts(resources)) return std::unexpected(std::move(*message));
  return std::make_unique<AdmissionControl>(resources, std::move(sampler), std::move(clock));
}

MemoryAdmission pipeline_admit_memory(AdmissionControl& control) {
  std::unique_lock lock(control.sampler_mu_, std::try_to_lock);
  if (lock.owns_lock()) {
    const auto now = control.clock_();
    if (!control.last_sample_at_ || now - *control.last_sample_at_ >= AdmissionControl::kSampleInterval) {
      control.last_sample_at_ = now;
      control.sample_locked();
    }
    lock.unlock();
  }
  if (control.refusing_.load(std::memory_order_acquire)) {
    control.refusals_.fetch_add(1, std::memory_order_relaxed);
    return MemoryRefused{control.limit_bytes_, control.last_rss_.load(std::memory_order_relaxed),
                         control.resume_bytes_};
  }
  return AdmitMemory{};
}

ExecutionAdmission pipeline_admit_execution(SlotPool& pool, std::chrono::milliseconds wait) {
  if (pool.take_within(wait)) return SlotGuard(&pool);
  return ExecutionBusy{pool.name(), pool.max(), wait};
}

std::optional<SlotGuard> pipeline_try_execution_slot(SlotPool& pool) {
  if (!pool.try_take()) return std::nullopt;
  return std::optional<SlotGuard>(std::in_place, &pool);
}

std::optional<std::uint64_t> admission_sample_resident_bytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return std::nullopt;
  unsigned long long size = 0;
  unsigned long long resident = 0;
  const int n = std::fscanf(f, "%llu %llu", &size, &resident);
  std::fclose(f);
  if (n != 2) return std::nullopt;
  const long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) return std::nullopt;
  return static_cast<std::uint64_t>(resident) * static_cast<std::uint64_t>(page);
}

}  // namespace quorvyn::core
