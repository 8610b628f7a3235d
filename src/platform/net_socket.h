// A blocking TCP client socket with connect, send and receive time-outs.
// Errors are EngineError::Io carrying the system's text.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace quorvyn::platform {

struct NetTimeouts {
  std::optional<std::chrono::nanoseconds> connect;
  std::optional<std::chrono::nanoseconds> read;
  std::optional<std::chrono::nanoseconds> write;
};

class NetSocket {
 public:
  NetSocket() = default;
  explicit NetSocket(int fd) : fd_(fd) {}
  NetSocket(NetSocket&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  NetSocket& operator=(NetSocket&& o) noexcept;
  ~NetSocket() { close(); }

  // Resolves host and tries each address in order; sets TCP no-delay and the
  // read and write time-outs. A zero duration fails with "cannot set a 0
  // duration timeout".
  static base::Result<NetSocket> connect(const std::string& host, std::uint16_t port, const NetTimeouts& timeouts);

  bool valid() const noexcept { return fd_ >= 0; }
  int fd() const noexcept { return fd_; }
  base::Status write_all(std::string_view bytes);
  // Up to `len` bytes; 0 at end of stream.
  base::Result<std::size_t> read_some(char* buf, std::size_t len);
  void close() noexcept;

 private:
  int fd_ = -1;
};

}  // namespace quorvyn::platform
