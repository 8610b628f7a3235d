// Admission control: a memory gate that refuses new requests while the
// process's resident memory is above [resources] max_memory_mb (with a resume
// mark at 90% so the gate does not flap), and two slot pools that bound how
// many requests ("foreground_workers") and background passes
// ("background_workers") run at once. The controller never refuses a request
// by content; the server words the refusals from the values returned here.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "config/config_server.h"

namespace quorvyn::core {

// Resident bytes of the process, or nothing when they cannot be read.
using MemorySampler = std::function<std::optional<std::uint64_t>()>;
// The monotonic clock the gate spaces its samples by (replaceable in tests).
using AdmissionClock = std::function<std::chrono::steady_clock::time_point()>;

// One bounded pool of execution slots.
class SlotPool {
 public:
  SlotPool(std::string name, std::uint64_t max);
  SlotPool(const SlotPool&) = delete;
  SlotPool& operator=(const SlotPool&) = delete;

  // Takes a slot when one is free now.
  bool try_take() noexcept;
  // Takes a slot, waiting until `wait` has passed; counts waits and time-outs.
  bool take_within(std::chrono::milliseconds wait) noexcept;
  // Gives one slot back (never below 0) and wakes one waiter.
  void release() noexcept;

  const std::string& name() const noexcept { return name_; }
  std::uint64_t max() const noexcept { return max_; }
  // Read without the pool's mutex; for metrics and tests.
  std::uint64_t in_use() const noexcept { return in_use_published_.load(std::memory_order_relaxed); }
  std::uint64_t waits() const noexcept { return waits_.load(std::memory_order_relaxed); }
  std::uint64_t timeouts() const noexcept { return timeouts_.load(std::memory_order_relaxed); }

 private:
  void grant_locked() noexcept;

  std::string name_;
  std::uint64_t max_;
  std::mutex mu_;
  std::uint64_t in_use_ = 0;
  std::atomic<std::uint64_t> in_use_published_{0};
  std::atomic<std::uint64_t> waits_{0};
  std::atomic<std::uint64_t> timeouts_{0};
  std::atomic<std::uint32_t> wake_word_{0};
};

// A granted slot; gives it back when destroyed or released.
class SlotGuard {
 public:
  SlotGuard() = default;
  explicit SlotGuard(SlotPool* pool) : pool_(pool) {}
  SlotGuard(SlotGuard&& o) noexcept : pool_(o.pool_) { o.pool_ = nullptr; }
  SlotGuard& operator=(SlotGuard&& o) noexcept;
  SlotGuard(const SlotGuard&) = delete;
  SlotGuard& operator=(const SlotGuard&) = delete;
  ~SlotGuard() { release(); }

  bool holds() const noexcept { return pool_ != nullptr; }
  void release() noexcept;

 private:
  SlotPool* pool_ = nullptr;
};

struct AdmitMemory {};
struct MemoryRefused {
  std::uint64_t limit_bytes = 0;
  std::uint64_t last_rss = 0;
  std::uint64_t resume_bytes = 0;
};
using MemoryAdmission = std::variant<AdmitMemory, MemoryRefused>;

struct ExecutionBusy {
  std::string name;
  std::uint64_t max = 0;
  std::chrono::milliseconds wait{0};
};
using ExecutionAdmission = std::variant<SlotGuard, ExecutionBusy>;

class AdmissionControl {
 public:
  static constexpr std::chrono::milliseconds kSampleInterval{250};

  AdmissionControl(const config::ResourcesConfig& resources, MemorySampler sampler, AdmissionClock clock = {});
  AdmissionControl(const AdmissionControl&) = delete;
  AdmissionControl& operator=(const AdmissionControl&) = delete;

  SlotPool& foreground() noexcept { return foreground_; }
  SlotPool& background() noexcept { return background_; }

  std::uint64_t limit_bytes() const noexcept { return limit_bytes_; }
  std::uint64_t resume_bytes() const noexcept { return resume_bytes_; }
  std::uint64_t refusals() const noexcept { return refusals_.load(std::memory_order_relaxed); }
  bool refusing() const noexcept { return refusing_.load(std::memory_order_acquire); }

 private:
  friend MemoryAdmission pipeline_admit_memory(AdmissionControl& control);
  void sample_locked();

  MemorySampler sampler_;
  AdmissionClock clock_;
  std::uint64_t limit_bytes_;
  std::uint64_t resume_bytes_;
  std::mutex sampler_mu_;
  std::optional<std::chrono::steady_clock::time_point> last_sample_at_;
  std::atomic<std::uint64_t> last_rss_{0};
  std::atomic<bool> refusing_{false};
  std::atomic<std::uint64_t> refusals_{0};
  SlotPool foreground_;
  SlotPool background_;
};

// Validates [resources] first; its text is the error. The gate starts admitting.
std::expected<std::unique_ptr<AdmissionControl>, std::string> pipeline_admission_new(
    const config::ResourcesConfig& resources, MemorySampler sampler, AdmissionClock clock = {});

// Samples at most once per 250 ms (one thread at a time, never blocking) and
// answers the gate's decision.
MemoryAdmission pipeline_admit_memory(AdmissionControl& control);

// Takes a slot, waiting up to `wait` for one to be released.
ExecutionAdmission pipeline_admit_execution(SlotPool& pool, std::chrono::milliseconds wait);

// Takes a slot only when one is free now; never waits, never counts a wait.
std::optional<SlotGuard> pipeline_try_execution_slot(SlotPool& pool);

// The process's resident memory from /proc/self/statm, or nothing.
std::optional<std::uint64_t> admission_sample_resident_bytes();

}  // namespace quorvyn::core
