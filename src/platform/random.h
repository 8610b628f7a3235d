// The operating system's cryptographic random source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/error.h"

namespace quorvyn::platform {

// Fills `out` with `len` cryptographically strong random bytes.
base::Status random_bytes(void* out, std::size_t len);
base::Result<std::string> random_bytes(std::size_t len);
// A random 64-bit value (aborts only if the random source itself is broken).
std::uint64_t random_u64();

}  // namespace quorvyn::platform
