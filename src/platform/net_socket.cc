#include "platform/net_socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

namespace quorvyn::platform {

namespace {

base::EngineError net_errno_error(int err) {
  return base::EngineError::io(std::error_code(err, std::generic_category()), std::strerror(err));
}

base::EngineError net_zero_timeout() {
  return base::EngineError::io(std::make_error_code(std::errc::invalid_argument), "cannot set a 0 duration timeout");
}

base::Status net_set_timeout(int fd, int option, const std::optional<std::chrono::nanoseconds>& d) {
  if (!d) return {};
  if (d->count() <= 0) return base::fail(net_zero_timeout());
  // Whole milliseconds rounded up, capped at the largest 32-bit count.
  auto ms = (static_cast<unsigned long long>(d->count()) + 999'999ull) / 1'000'000ull;
  if (ms > UINT32_MAX) ms = UINT32_MAX;
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  if (::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) != 0) return base::fail(net_errno_error(errno));
  return {};
}

// Waits for a connect in progress to finish, until `deadline` if there is one.
// A signal interrupts poll() without ending the connect, so the wait resumes
// for the time left: only poll()'s readiness followed by SO_ERROR tells
// whether the connect succeeded.
base::Status net_wait_connected(int fd, const std::optional<std::chrono::steady_clock::time_point>& deadline) {
  for (;;) {
    int wait_ms = -1;
    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return base::fail(net_errno_error(ETIMEDOUT));
      wait_ms = static_cast<int>(std::min<long long>(left.count(), INT_MAX));
    }
    pollfd p{fd, POLLOUT, 0};
    const int pr = ::poll(&p, 1, wait_ms);
    if (pr < 0 && errno == EINTR) continue;
    if (pr < 0) return base::fail(net_errno_error(errno));
    if (pr == 0) return base::fail(net_errno_error(ETIMEDOUT));
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err != 0) return base::fail(net_errno_error(err));
    return {};
  }
}

base::Result<int> net_connect_one(const addrinfo* ai, const std::optional<std::chrono::nanoseconds>& timeout) {
  int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
  if (fd < 0) return base::fail(net_errno_error(errno));
  std::optional<std::chrono::steady_clock::time_point> deadline;
  int flags = 0;
  if (timeout) {
    // At least one millisecond, as before, so a tiny time-out still tries.
    deadline =
        std::chrono::steady_clock::now() + std::max<std::chrono::nanoseconds>(*timeout, std::chrono::milliseconds(1));
    flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
  base::Status connected;
  if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
    // A blocking connect interrupted by a signal (EINTR) goes on in the
    // background like a non-blocking one (EINPROGRESS): wait for it either way.
    if (errno == EINPROGRESS || errno == EINTR) {
      connected = net_wait_connected(fd, deadline);
    } else {
      connected = base::fail(net_errno_error(errno));
    }
  }
  if (!connected) {
    ::close(fd);
    return base::fail(connected.error());
  }
  if (timeout) ::fcntl(fd, F_SETFL, flags);
  return fd;
}

}  // namespace

NetSocket& NetSocket::operator=(NetSocket&& o) noexcept {
  if (this != &o) {
    close();
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

void NetSocket::close() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

base::Result<NetSocket> NetSocket::connect(const std::string& host, std::uint16_t port, const NetTimeouts& t) {
  if (t.connect && t.connect->count() <= 0) return base::fail(net_zero_timeout());
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  std::string service = std::to_string(port);
  int gai = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  if (gai != 0 || list == nullptr) {
    std::string text = t.connect ? "no address for " + host + ":" + service : "could not resolve to any addresses";
    return base::fail(base::EngineError::io(std::make_error_code(std::errc::address_not_available), text));
  }
  std::optional<base::EngineError> last;
  int fd = -1;
  for (const addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
    auto r = net_connect_one(ai, t.connect);
    if (r) {
      fd = *r;
      break;
    }
    last = r.error();
  }
  ::freeaddrinfo(list);
  if (fd < 0) return base::fail(*last);
  NetSocket sock(fd);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (auto s = net_set_timeout(fd, SO_RCVTIMEO, t.read); !s) return base::fail(s.error());
  if (auto s = net_set_timeout(fd, SO_SNDTIMEO, t.write); !s) return base::fail(s.error());
  return sock;
}

base::Status NetSocket::write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::fail(net_errno_error(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

base::Result<std::size_t> NetSocket::read_some(char* buf, std::size_t len) {
  for (;;) {
    ssize_t n = ::recv(fd_, buf, len, 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    return base::fail(net_errno_error(errno));
  }
}

}  // namespace quorvyn::platform
