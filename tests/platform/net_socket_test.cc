#include "platform/net_socket.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

#include "test_util/loopback_listener.h"

namespace quorvyn::platform {
namespace {

using namespace std::chrono_literals;

void net_test_ignore_signal(int) {}

// A listener that never accepts: once its queue is full, the system drops
// further connection attempts, so a connect to it stays in progress.
struct FullListener {
  test_util::LoopbackListener listener = test_util::listen_on_loopback();
  std::vector<NetSocket> queued;

  // True once a connect no longer completes within the short time-out.
  bool fill() {
    for (int i = 0; i < 16; ++i) {
      auto s = NetSocket::connect("127.0.0.1", listener.port, {.connect = 200ms});
      if (!s) return true;
      queued.push_back(std::move(*s));
    }
    return false;
  }
  ~FullListener() { ::close(listener.fd); }
};

TEST(NetSocketTest, ConnectInterruptedBySignalsIsNotTakenAsConnected) {
  FullListener full;
  if (!full.fill()) GTEST_SKIP() << "this system does not hold connects to a full listener";

  // A handler without SA_RESTART, so each signal interrupts the wait.
  struct sigaction sa {};
  struct sigaction old {};
  sa.sa_handler = net_test_ignore_signal;
  sigemptyset(&sa.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &sa, &old), 0);
  const pthread_t target = ::pthread_self();
  std::atomic<bool> done{false};
  std::thread signaller([&] {
    while (!done.load()) {
      ::pthread_kill(target, SIGUSR1);
      std::this_thread::sleep_for(2ms);
    }
  });
  auto s = NetSocket::connect("127.0.0.1", full.listener.port, {.connect = 300ms});
  done = true;
  signaller.join();
  ::sigaction(SIGUSR1, &old, nullptr);

  ASSERT_FALSE(s.has_value()) << "a connect still in progress was reported as connected";
  EXPECT_EQ(s.error().kind(), base::EngineError::Kind::Io);
  EXPECT_NE(s.error().to_string().find("timed out"), std::string::npos) << s.error().to_string();
}

TEST(NetSocketTest, ConnectsAndRefuses) {
  test_util::LoopbackListener l = test_util::listen_on_loopback();
  auto ok = NetSocket::connect("127.0.0.1", l.port, {.connect = 1s});
  ASSERT_TRUE(ok.has_value()) << ok.error().to_string();
  EXPECT_TRUE(ok->valid());
  const std::uint16_t port = l.port;
  ::close(l.fd);
  for (const NetTimeouts& t : {NetTimeouts{.connect = 1s}, NetTimeouts{}}) {
    auto refused = NetSocket::connect("127.0.0.1", port, t);
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().to_string().find("refused"), std::string::npos) << refused.error().to_string();
  }
}

}  // namespace
}  // namespace quorvyn::platform
