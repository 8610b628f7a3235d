#include "platform/thread.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

namespace quorvyn::platform {

namespace {
thread_local std::string t_thread_name;

long futex(const std::atomic<std::uint32_t>& word, int op, std::uint32_t val, const timespec* ts) {
  static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
  return ::syscall(SYS_futex, reinterpret_cast<const std::uint32_t*>(&word), op, val, ts, nullptr, 0);
}
}  // namespace

void set_current_thread_name(std::string_view name) {
  t_thread_name.assign(name);
  std::string cut(name.substr(0, 15));
  ::pthread_setname_np(::pthread_self(), cut.c_str());
}

const std::string& current_thread_name() { return t_thread_name; }

std::uint32_t process_id() noexcept { return static_cast<std::uint32_t>(::getpid()); }

bool wait_on_address(const std::atomic<std::uint32_t>& word, std::uint32_t expected, std::uint64_t timeout_ms) {
  timespec ts{};
  const timespec* tsp = nullptr;
  if (timeout_ms > 0) {
    ts.tv_sec = static_cast<time_t>(timeout_ms / 1000);
    ts.tv_nsec = static_cast<long>((timeout_ms % 1000) * 1000000);
    tsp = &ts;
  }
  long rc = futex(word, FUTEX_WAIT_PRIVATE, expected, tsp);
  return !(rc == -1 && errno == ETIMEDOUT);
}

void wake_one(const std::atomic<std::uint32_t>& word) { futex(word, FUTEX_WAKE_PRIVATE, 1, nullptr); }
void wake_all(const std::atomic<std::uint32_t>& word) { futex(word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr); }

}  // namespace quorvyn::platform
