// A blocking, single-connection client of the native protocol: connect,
// HELLO, AUTH, then requests and pings one at a time, then CLOSE. Every
// operation runs on the caller's thread; no retries. After close (or on a
// client that was never connected) every operation fails with "not connected".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net_socket.h"
#include "platform/tls.h"
#include "protocol/client_stream.h"
#include "protocol/messages.h"

namespace quorvyn::protocol {

enum class NativeFrameTag : std::uint8_t {
  Hello,
  Auth,
  Request,
  Response,
  Ping,
  Pong,
  Error,
  Close,
  HelloOk,
  AuthOk,
  Bye,
  Cancel,
  CancelOk
};
std::string_view native_frame_tag_name(NativeFrameTag t) noexcept;

inline constexpr std::size_t kControlFrameLimit = 65536;
inline constexpr std::size_t kDataFrameLimit = 16777216;

struct ClientError {
  enum class Kind : std::uint8_t { InvalidAddress, NotConnected, AuthDenied, Server, Protocol, Io };
  Kind kind = Kind::Protocol;
  std::string code;     // Server only
  std::string message;  // the carried text
  std::string to_string() const;
};

template <typename T>
using ClientResult = std::expected<T, ClientError>;

using ClientTimeouts = platform::NetTimeouts;
// server_name, ca_file, and client_cert_file with client_key_file for mutual TLS.
using ClientTlsOptions = platform::TlsClientOptions;

struct HostPort {
  std::string host;
  std::uint16_t port = 0;
};
ClientResult<HostPort> proto_client_parse_address(std::string_view address);

// TLS over a connected socket; a refused set-up is a Protocol error and closes the socket.
ClientResult<ClientStream> proto_client_tls_config(platform::NetSocket socket, const ClientTlsOptions& tls);

struct Frame {
  NativeFrameTag tag = NativeFrameTag::Ping;
  std::string body;
};

class NativeClient {
 public:
  static ClientResult<NativeClient> connect_plain(std::string_view address, const ClientTimeouts& timeouts);
  // Nothing is sent yet: the TLS handshake runs with the first frame, and its
  // failures (an untrusted or misnamed certificate) come back as Io errors.
  static ClientResult<NativeClient> connect_tls(std::string_view address, const ClientTlsOptions& tls,
                                                const ClientTimeouts& timeouts);

  ClientResult<void> handshake(std::string_view client_name, std::uint64_t required);
  ClientResult<void> authenticate(std::string_view username, std::string_view secret);
  ClientResult<QuorvynResponse> request(const QuorvynRequest& request);
  ClientResult<void> ping();
  ClientResult<void> close();

  bool connected() const noexcept { return stream_.valid(); }
  bool is_tls() const noexcept { return stream_.is_tls(); }
  const std::optional<std::string>& session_id() const noexcept { return session_id_; }
  std::uint64_t granted() const noexcept { return granted_; }
  const std::string& connection_tag() const noexcept { return tag_; }
  const std::string& host() const noexcept { return host_; }
  std::uint16_t port() const noexcept { return port_; }

 private:
  NativeClient(std::string host, std::uint16_t port, ClientStream stream);
  ClientResult<void> write_frame(NativeFrameTag tag, std::string_view body);
  ClientResult<Frame> read_frame();
  ClientResult<void> read_exact(char* out, std::size_t n, std::size_t& got);

  std::string host_;
  std::uint16_t port_ = 0;
  std::string tag_;
  std::optional<std::string> session_id_;
  std::uint64_t granted_ = 0;
  ClientStream stream_;
  std::string buffer_;  // bytes read ahead, at most 8192 at a time
  std::size_t buffer_pos_ = 0;
};

}  // namespace quorvyn::protocol
