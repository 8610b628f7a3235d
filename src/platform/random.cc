#include "platform/random.h"

#include <openssl/rand.h>

#include <climits>
#include <cstdlib>

namespace quorvyn::platform {

base::Status random_bytes(void* out, std::size_t len) {
  auto* p = static_cast<unsigned char*>(out);
  while (len > 0) {
    int chunk = len > INT_MAX ? INT_MAX : static_cast<int>(len);
    if (RAND_bytes(p, chunk) != 1) {
      return base::fail(base::EngineError::storage("the system random source failed"));
    }
    p += chunk;
    len -= static_cast<std::size_t>(chunk);
  }
  return {};
}

base::Result<std::string> random_bytes(std::size_t len) {
  std::string out(len, '\0');
  if (auto s = random_bytes(out.data(), len); !s) return base::fail(s.error());
  return out;
}

std::uint64_t random_u64() {
  std::uint64_t v = 0;
  if (!random_bytes(&v, sizeof v)) std::abort();
  return v;
}

}  // namespace quorvyn::platform
