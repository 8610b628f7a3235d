#include "platform/clock.h"

#include <chrono>

namespace quorvyn::platform {

namespace {
template <typename Unit, typename Clock>
std::uint64_t since_epoch() noexcept {
  auto n = std::chrono::duration_cast<Unit>(Clock::now().time_since_epoch()).count();
  return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}
}  // namespace

std::uint64_t wall_clock_ms() noexcept { return since_epoch<std::chrono::milliseconds, std::chrono::system_clock>(); }
std::uint64_t wall_clock_us() noexcept { return since_epoch<std::chrono::microseconds, std::chrono::system_clock>(); }
std::uint64_t monotonic_ms() noexcept { return since_epoch<std::chrono::milliseconds, std::chrono::steady_clock>(); }
std::uint64_t monotonic_ns() noexcept { return since_epoch<std::chrono::nanoseconds, std::chrono::steady_clock>(); }

}  // namespace quorvyn::platform
