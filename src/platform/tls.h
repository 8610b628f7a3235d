// A blocking TLS client connection over a connected TCP socket (OpenSSL).
//
// Trust comes from `ca_file` only (no system roots): without it every server
// certificate is refused. The server's chain must verify against those roots
// and be valid for `server_name` (a DNS name or an IP address). TLS 1.2 and
// 1.3 are offered. A client certificate and key, both or neither, give mutual
// TLS. Set-up failures are EngineError::Config carrying the full text; the
// handshake runs on the first read or write, and its failures, like every
// stream failure, are EngineError::Io.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "platform/net_socket.h"

namespace quorvyn::platform {

struct TlsClientOptions {
  std::string server_name;
  std::optional<std::string> ca_file;
  std::optional<std::string> client_cert_file;
  std::optional<std::string> client_key_file;
};

class TlsStream {
 public:
  // Takes the socket; on failure the socket is closed.
  static base::Result<TlsStream> client(NetSocket socket, const TlsClientOptions& options);

  TlsStream(TlsStream&& o) noexcept;
  TlsStream& operator=(TlsStream&& o) noexcept;
  TlsStream(const TlsStream&) = delete;
  TlsStream& operator=(const TlsStream&) = delete;
  ~TlsStream() { close(); }

  bool valid() const noexcept { return ssl_ != nullptr; }
  base::Status write_all(std::string_view bytes);
  // Up to `len` bytes; 0 at end of stream (the peer's close_notify or EOF).
  base::Result<std::size_t> read_some(char* buf, std::size_t len);
  // Sends close_notify when the session is up, then closes the socket.
  void close() noexcept;

 private:
  TlsStream(NetSocket socket, void* ssl) : socket_(std::move(socket)), ssl_(ssl) {}
  base::Status ensure_handshake();

  NetSocket socket_;
  void* ssl_ = nullptr;  // SSL*, kept opaque so callers need no OpenSSL headers
  bool handshake_done_ = false;
};

}  // namespace quorvyn::platform
