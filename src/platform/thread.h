// Named threads and the wait-on-address primitive.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvyn::platform {

// Names the calling thread. Linux keeps only 15 bytes; the full name stays in
// our own record, readable with current_thread_name().
void set_current_thread_name(std::string_view name);
const std::string& current_thread_name();

std::uint32_t process_id() noexcept;

// Sleeps while `word` still equals `expected`, up to `timeout_ms` (0 = no limit).
// Returns false on time-out. Spurious wake-ups are possible: callers re-check.
bool wait_on_address(const std::atomic<std::uint32_t>& word, std::uint32_t expected, std::uint64_t timeout_ms);
void wake_one(const std::atomic<std::uint32_t>& word);
void wake_all(const std::atomic<std::uint32_t>& word);

}  // namespace quorvyn::platform
