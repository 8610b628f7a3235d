// Wall and monotonic clocks. Wall times are milliseconds since 1970-01-01 UTC
// (0 when the clock reads earlier); waits and deadlines use the monotonic clock.
#pragma once

#include <cstdint>

namespace quorvyn::platform {

std::uint64_t wall_clock_ms() noexcept;
std::uint64_t wall_clock_us() noexcept;
std::uint64_t monotonic_ms() noexcept;
std::uint64_t monotonic_ns() noexcept;

}  // namespace quorvyn::platform
