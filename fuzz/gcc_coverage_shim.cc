// Coverage feedback for libFuzzer from a g++ build. g++ instruments with
// -fsanitize-coverage=trace-pc, whose callback current libFuzzer no longer
// serves, so each callback here bumps one of 64Ki 8-bit counters picked by a
// hash of the calling address, and the counters are handed to libFuzzer as
// an inline-counter module. The runtime's own callback is made weak when it is
// copied into the build (fuzz/CMakeLists.txt).
#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);

namespace {

constexpr std::size_t kGccShimCounterBits = 16;
alignas(64) std::uint8_t gcc_shim_counters[std::size_t{1} << kGccShimCounterBits];

struct GccShimRegistration {
  GccShimRegistration() {
    __sanitizer_cov_8bit_counters_init(gcc_shim_counters, gcc_shim_counters + sizeof(gcc_shim_counters));
  }
} gcc_shim_registration;

}  // namespace

extern "C" __attribute__((no_sanitize_coverage, no_sanitize("address", "undefined"))) void __sanitizer_cov_trace_pc() {
  const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  const std::uint64_t h = static_cast<std::uint64_t>(pc ^ (pc >> 17)) * 0x9E3779B97F4A7C15ULL;
  ++gcc_shim_counters[h >> (64 - kGccShimCounterBits)];
}
