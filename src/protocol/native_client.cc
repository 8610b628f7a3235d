#include "protocol/native_client.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>

#include <fmt/format.h>

namespace quorvyn::protocol {

namespace {

constexpr std::array<std::string_view, 13> kFrameNames = {"Hello", "Auth",   "Request", "Response", "Ping",
                                                          "Pong",  "Error",  "Close",   "HelloOk",  "AuthOk",
                                                          "Bye",   "Cancel", "CancelOk"};

ClientError client_error(ClientError::Kind k, std::string m) { return ClientError{k, {}, std::move(m)}; }
std::unexpected<ClientError> client_fail(ClientError::Kind k, std::string m) {
  return std::unexpected(client_error(k, std::move(m)));
}
std::unexpected<ClientError> client_io(std::string m) { return client_fail(ClientError::Kind::Io, std::move(m)); }
std::unexpected<ClientError> client_protocol(std::string m) {
  return client_fail(ClientError::Kind::Protocol, std::move(m));
}

std::string client_hex128(unsigned __int128 v) {
  if (v == 0) return "0";
  std::string s;
  while (v) {
    s += "0123456789abcdef"[static_cast<int>(v & 0xF)];
    v >>= 4;
  }
  return std::string(s.rbegin(), s.rend());
}

std::string client_connection_tag() {
  static const unsigned __int128 start = [] {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
    return ns < 0 ? static_cast<unsigned __int128>(0) : static_cast<unsigned __int128>(ns);
  }();
  static std::atomic<std::uint64_t> counter{0};
  std::uint64_t n = counter.fetch_add(1);
  return fmt::format("{:x}", static_cast<unsigned>(::getpid())) + client_hex128(start) + fmt::format("{:x}", n);
}

// The decoded ERROR body as a client error.
ClientError client_decode_error_message(std::string_view body) {
  auto m = error_message_read_json(body);
  if (!m) return client_error(ClientError::Kind::Protocol, "unreadable ERROR frame body");
  return ClientError{ClientError::Kind::Server, m->code, m->message};
}

}  // namespace

std::string_view native_frame_tag_name(NativeFrameTag t) noexcept { return kFrameNames[static_cast<std::size_t>(t)]; }

std::string ClientError::to_string() const {
  switch (kind) {
    case Kind::InvalidAddress:
      return "invalid address: " + message;
    case Kind::NotConnected:
      return "not connected";
    case Kind::AuthDenied:
      return "auth denied: " + message;
    case Kind::Server:
      return code + ": " + message;
    case Kind::Protocol:
      return "protocol error: " + message;
    case Kind::Io:
      return "io error: " + message;
  }
  return message;
}

ClientResult<HostPort> proto_client_parse_address(std::string_view address) {
  auto colon = address.rfind(':');
  if (colon == std::string_view::npos) {
    return client_fail(ClientError::Kind::InvalidAddress, fmt::format("expected host:port, got `{}`", address));
  }
  std::string_view port = address.substr(colon + 1);
  if (!port.empty() && port[0] == '+') port.remove_prefix(1);
  std::uint32_t value = 0;
  bool ok = !port.empty();
  for (char c : port) {
    if (c < '0' || c > '9' || (value = value * 10 + static_cast<std::uint32_t>(c - '0')) > 65535) {
      ok = false;
      break;
    }
  }
  if (!ok) return client_fail(ClientError::Kind::InvalidAddress, fmt::format("invalid port in `{}`", address));
  if (colon == 0) return client_fail(ClientError::Kind::InvalidAddress, "empty host");
  return HostPort{std::string(address.substr(0, colon)), static_cast<std::uint16_t>(value)};
}

NativeClient::NativeClient(std::string host, std::uint16_t port, ClientStream stream)
    : host_(std::move(host)), port_(port), tag_(client_connection_tag()), stream_(std::move(stream)) {}

ClientResult<NativeClient> NativeClient::connect_plain(std::string_view address, const ClientTimeouts& timeouts) {
  auto hp = proto_client_parse_address(address);
  if (!hp) return std::unexpected(hp.error());
  auto sock = platform::NetSocket::connect(hp->host, hp->port, timeouts);
  if (!sock) return client_io(sock.error().message());
  return NativeClient(hp->host, hp->port, ClientStream(std::move(*sock)));
}

ClientResult<ClientStream> proto_client_tls_config(platform::NetSocket socket, const ClientTlsOptions& tls) {
  auto stream = platform::TlsStream::client(std::move(socket), tls);
  if (!stream) return client_protocol(stream.error().message());
  return ClientStream(std::move(*stream));
}

ClientResult<NativeClient> NativeClient::connect_tls(std::string_view address, const ClientTlsOptions& tls,
                                                     const ClientTimeouts& timeouts) {
  auto hp = proto_client_parse_address(address);
  if (!hp) return std::unexpected(hp.error());
  auto sock = platform::NetSocket::connect(hp->host, hp->port, timeouts);
  if (!sock) return client_io(sock.error().message());
  auto stream = proto_client_tls_config(std::move(*sock), tls);
  if (!stream) return std::unexpected(stream.error());
  return NativeClient(hp->host, hp->port, std::move(*stream));
}

ClientResult<void> NativeClient::write_frame(NativeFrameTag tag, std::string_view body) {
  if (body.size() > 0xFFFF'FFFFull) {
    return client_io(
        fmt::format("frame payload {} cannot be expressed in the 32-bit length header; writing it would "
                    "truncate the length and desynchronise the stream",
                    body.size()));
  }
  if (tag != NativeFrameTag::Request && tag != NativeFrameTag::Response && body.size() > kControlFrameLimit) {
    return client_io(
        fmt::format("{} frame payload {} exceeds the {}-byte control-frame limit; the peer would refuse it",
                    native_frame_tag_name(tag), body.size(), kControlFrameLimit));
  }
  std::string frame;
  frame.reserve(6 + body.size());
  auto n = static_cast<std::uint32_t>(body.size());
  frame += static_cast<char>(1);
  frame += static_cast<char>(tag);
  for (int shift = 24; shift >= 0; shift -= 8) frame += static_cast<char>((n >> shift) & 0xFF);
  frame += body;
  if (auto s = stream_.write_all(frame); !s) return client_io(s.error().message());
  return {};
}

ClientResult<void> NativeClient::read_exact(char* out, std::size_t n, std::size_t& got) {
  got = 0;
  while (got < n) {
    if (buffer_pos_ < buffer_.size()) {
      std::size_t take = std::min(n - got, buffer_.size() - buffer_pos_);
      std::memcpy(out + got, buffer_.data() + buffer_pos_, take);
      buffer_pos_ += take;
      got += take;
      continue;
    }
    buffer_.resize(8192);
    buffer_pos_ = 0;
    auto r = stream_.read_some(buffer_.data(), buffer_.size());
    if (!r) {
      buffer_.clear();
      return client_io(r.error().message());
    }
    buffer_.resize(*r);
    if (*r == 0) return {};
  }
  return {};
}

ClientResult<Frame> NativeClient::read_frame() {
  std::array<char, 6> header{};
  std::size_t got = 0;
  if (auto s = read_exact(header.data(), 6, got); !s) return std::unexpected(s.error());
  if (got < 6) return client_io("failed to fill whole buffer");
  auto version = static_cast<unsigned char>(header[0]);
  auto kind = static_cast<unsigned char>(header[1]);
  if (version > 1) return client_io(fmt::format("unsupported frame version {}; this build reads at most 1", version));
  if (kind > 12) return client_io(fmt::format("unknown frame tag {}", kind));
  std::uint32_t len = 0;
  for (int i = 2; i < 6; ++i) len = (len << 8) | static_cast<unsigned char>(header[i]);
  auto tag = static_cast<NativeFrameTag>(kind);
  std::size_t limit =
      tag == NativeFrameTag::Request || tag == NativeFrameTag::Response ? kDataFrameLimit : kControlFrameLimit;
  if (len > limit) return client_io(fmt::format("frame payload {} exceeds the {}-byte limit", len, limit));
  Frame f{tag, {}};
  // Long bodies grow as data arrives instead of trusting the declared length.
  std::size_t received = 0;
  while (received < len) {
    std::size_t chunk = std::min<std::size_t>(len - received, kControlFrameLimit);
    f.body.resize(received + chunk);
    if (auto s = read_exact(f.body.data() + received, chunk, got); !s) return std::unexpected(s.error());
    received += got;
    if (got < chunk) {
      return client_io(
          fmt::format("frame declared {} payload bytes, {} arrived before the peer closed", len, received));
    }
  }
  return f;
}

ClientResult<void> NativeClient::handshake(std::string_view client_name, std::uint64_t required) {
  if (!stream_.valid()) return client_fail(ClientError::Kind::NotConnected, "");
  HandshakeRequest hello{std::string(kProtocolName), kProtocolVersion, std::string(client_name), kCapAll};
  if (auto s = write_frame(NativeFrameTag::Hello, handshake_request_write_json(hello)); !s) return s;
  auto f = read_frame();
  if (!f) return std::unexpected(f.error());
  if (f->tag == NativeFrameTag::Error) return std::unexpected(client_decode_error_message(f->body));
  if (f->tag != NativeFrameTag::HelloOk) {
    return client_protocol(fmt::format("unexpected reply to HELLO: {}", native_frame_tag_name(f->tag)));
  }
  auto reply = handshake_response_read_json(f->body);
  if (!reply) return client_protocol(reply.error().message());
  if (!reply->ok) return client_protocol(reply->message);
  if (reply->server_version.major != kProtocolVersion.major) {
    return client_protocol(
        fmt::format("server speaks protocol major {} and this client speaks {}; a major version "
                    "differs in frame layout, so the connection cannot continue",
                    reply->server_version.major, kProtocolVersion.major));
  }
  if (auto missing = proto_missing_capabilities(required, reply->features)) return client_protocol(*missing);
  granted_ = reply->features;
  return {};
}

ClientResult<void> NativeClient::authenticate(std::string_view username, std::string_view secret) {
  if (!stream_.valid()) return client_fail(ClientError::Kind::NotConnected, "");
  if (auto s = write_frame(NativeFrameTag::Auth, auth_request_write_json({std::string(username), std::string(secret)}));
      !s) {
    return s;
  }
  auto f = read_frame();
  if (!f) return std::unexpected(f.error());
  if (f->tag == NativeFrameTag::Error) return std::unexpected(client_decode_error_message(f->body));
  if (f->tag != NativeFrameTag::AuthOk) {
    return client_protocol(fmt::format("unexpected reply to AUTH: {}", native_frame_tag_name(f->tag)));
  }
  auto reply = auth_response_read_json(f->body);
  if (!reply) return client_protocol(reply.error().message());
  if (!reply->ok) return client_fail(ClientError::Kind::AuthDenied, reply->message);
  session_id_ = reply->session_id;
  return {};
}

ClientResult<QuorvynResponse> NativeClient::request(const QuorvynRequest& request) {
  if (!stream_.valid()) return client_fail(ClientError::Kind::NotConnected, "");
  auto body = proto_request_write_json(request);
  if (!body) return client_protocol(body.error().message());
  if (auto s = write_frame(NativeFrameTag::Request, *body); !s) return std::unexpected(s.error());
  auto f = read_frame();
  if (!f) return std::unexpected(f.error());
  if (f->tag == NativeFrameTag::Error) return std::unexpected(client_decode_error_message(f->body));
  if (f->tag != NativeFrameTag::Response) {
    return client_protocol(fmt::format("unexpected reply to REQUEST: {}", native_frame_tag_name(f->tag)));
  }
  auto r = response_read_json(f->body);
  if (!r) return client_protocol(r.error().message());
  return std::move(*r);
}

ClientResult<void> NativeClient::ping() {
  if (!stream_.valid()) return client_fail(ClientError::Kind::NotConnected, "");
  if (auto s = write_frame(NativeFrameTag::Ping, ""); !s) return s;
  auto f = read_frame();
  if (!f) return std::unexpected(f.error());
  if (f->tag != NativeFrameTag::Pong) {
    return client_protocol(fmt::format("unexpected reply to PING: {}", native_frame_tag_name(f->tag)));
  }
  return {};
}

ClientResult<void> NativeClient::close() {
  if (stream_.valid()) {
    if (auto s = write_frame(NativeFrameTag::Close, ""); !s) return s;
    (void)read_frame();  // the server's BYE, or whatever arrives
    stream_.close();
  }
  session_id_.reset();
  buffer_.clear();
  buffer_pos_ = 0;
  return {};
}

}  // namespace quorvyn::protocol
