// The bodies of the native protocol's connection messages (HELLO, AUTH and
// their replies, ERROR), the capability bits negotiated in the handshake, the
// server's HELLO checks, and the request envelope as the client writes it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "protocol/request.h"
#include "protocol/response.h"

namespace quorvyn::protocol {

inline constexpr std::string_view kProtocolName = "quorvyn";
inline constexpr ProtocolVersion kProtocolVersion{1, 0};

inline constexpr std::uint64_t kCapCorrelationId = 1;
inline constexpr std::uint64_t kCapServerSideParameters = 2;
inline constexpr std::uint64_t kCapSessionTransactions = 4;
inline constexpr std::uint64_t kCapAll = 7;

struct HandshakeRequest {
  std::string protocol;
  ProtocolVersion version;
  std::string client;
  std::uint64_t features = 0;
  bool operator==(const HandshakeRequest&) const = default;
};

struct HandshakeResponse {
  bool ok = false;
  ProtocolVersion server_version;
  std::string message;
  std::uint64_t features = 0;
  std::optional<std::string> code;
  bool operator==(const HandshakeResponse&) const = default;
};

struct AuthRequest {
  std::string username;
  std::string secret;
  bool operator==(const AuthRequest&) const = default;
};

struct AuthResponse {
  bool ok = false;
  std::optional<std::string> session_id;
  std::string message;
  bool operator==(const AuthResponse&) const = default;
};

struct ErrorMessage {
  std::string code;
  std::string message;
  bool operator==(const ErrorMessage&) const = default;
};

std::string handshake_request_write_json(const HandshakeRequest& m);
std::string handshake_response_write_json(const HandshakeResponse& m);
std::string auth_request_write_json(const AuthRequest& m);
std::string auth_response_write_json(const AuthResponse& m);
std::string error_message_write_json(const ErrorMessage& m);

// Whole-text readers: object (unknown keys skipped) or array of the fields.
base::Result<HandshakeRequest> handshake_request_read_json(std::string_view text);
base::Result<HandshakeResponse> handshake_response_read_json(std::string_view text);
base::Result<AuthRequest> auth_request_read_json(std::string_view text);
base::Result<AuthResponse> auth_response_read_json(std::string_view text);
base::Result<ErrorMessage> error_message_read_json(std::string_view text);

// Nothing when the server accepts the HELLO, else the refusal text.
std::optional<std::string> proto_check_hello(const HandshakeRequest& hello);
// The code of a refusal: "protocol_name" or "protocol_version".
std::string_view proto_hello_refusal_code(const HandshakeRequest& hello);
HandshakeResponse proto_hello_ok(std::uint64_t granted);
HandshakeResponse proto_hello_refused(const HandshakeRequest& hello, std::string message);
std::string proto_capability_names(std::uint64_t bits);
std::optional<std::string> proto_missing_capabilities(std::uint64_t required, std::uint64_t granted);

// The request envelope as the client writes it. Fails when the operation
// cannot be written (a family this build cannot write, a non-finite float).
base::Result<std::string> proto_request_write_json(const QuorvynRequest& request);

}  // namespace quorvyn::protocol
