// The byte stream of a native client connection: a plain TCP socket, or TLS
// over one. Reads and writes block, bounded by the socket's time-outs.
#pragma once

#include <cstddef>
#include <string_view>
#include <variant>

#include "base/error.h"
#include "platform/net_socket.h"
#include "platform/tls.h"

namespace quorvyn::protocol {

class ClientStream {
 public:
  ClientStream() = default;
  explicit ClientStream(platform::NetSocket socket) : stream_(std::move(socket)) {}
  explicit ClientStream(platform::TlsStream tls) : stream_(std::move(tls)) {}

  bool valid() const noexcept;
  bool is_tls() const noexcept { return std::holds_alternative<platform::TlsStream>(stream_); }
  base::Status write_all(std::string_view bytes);
  // Up to `len` bytes; 0 at end of stream.
  base::Result<std::size_t> read_some(char* buf, std::size_t len);
  void close() noexcept;

 private:
  std::variant<platform::NetSocket, platform::TlsStream> stream_;
};

}  // namespace quorvyn::protocol
