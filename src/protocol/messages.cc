#include "protocol/messages.h"

#include <fmt/format.h>

#include "base/json/json.h"
#include "protocol/op_writer.h"

namespace quorvyn::protocol {

namespace {

const base::RecordSpec<HandshakeRequest>& handshake_request_spec() {
  static const auto spec = base::RecordSpec<HandshakeRequest>("HandshakeRequest")
                               .required("protocol", &HandshakeRequest::protocol)
                               .required("version", &HandshakeRequest::version)
                               .required("client", &HandshakeRequest::client)
                               .optional("features", &HandshakeRequest::features);
  return spec;
}

const base::RecordSpec<HandshakeResponse>& handshake_response_spec() {
  static const auto spec = base::RecordSpec<HandshakeResponse>("HandshakeResponse")
                               .required("ok", &HandshakeResponse::ok)
                               .required("server_version", &HandshakeResponse::server_version)
                               .required("message", &HandshakeResponse::message)
                               .optional("features", &HandshakeResponse::features)
                               .optional("code", &HandshakeResponse::code);
  return spec;
}

const base::RecordSpec<AuthRequest>& auth_request_spec() {
  static const auto spec = base::RecordSpec<AuthRequest>("AuthRequest")
                               .required("username", &AuthRequest::username)
                               .required("secret", &AuthRequest::secret);
  return spec;
}

const base::RecordSpec<AuthResponse>& auth_response_spec() {
  static const auto spec = base::RecordSpec<AuthResponse>("AuthResponse")
                               .required("ok", &AuthResponse::ok)
                               .optional("session_id", &AuthResponse::session_id)
                               .required("message", &AuthResponse::message);
  return spec;
}

const base::RecordSpec<ErrorMessage>& error_message_spec() {
  static const auto spec = base::RecordSpec<ErrorMessage>("ErrorMessage")
                               .required("code", &ErrorMessage::code)
                               .required("message", &ErrorMessage::message);
  return spec;
}

void messages_opt_string(std::string& out, const std::optional<std::string>& v) {
  if (v) {
    json_append_string(out, *v);
  } else {
    out += "null";
  }
}

}  // namespace

std::string handshake_request_write_json(const HandshakeRequest& m) {
  std::string out = "{\"protocol\":";
  json_append_string(out, m.protocol);
  out += ",\"version\":";
  protocol_version_write_json(m.version, out);
  out += ",\"client\":";
  json_append_string(out, m.client);
  out += ",\"features\":" + std::to_string(m.features) + "}";
  return out;
}

std::string handshake_response_write_json(const HandshakeResponse& m) {
  std::string out = m.ok ? "{\"ok\":true" : "{\"ok\":false";
  out += ",\"server_version\":";
  protocol_version_write_json(m.server_version, out);
  out += ",\"message\":";
  json_append_string(out, m.message);
  out += ",\"features\":" + std::to_string(m.features);
  if (m.code) {
    out += ",\"code\":";
    json_append_string(out, *m.code);
  }
  out += '}';
  return out;
}

std::string auth_request_write_json(const AuthRequest& m) {
  std::string out = "{\"username\":";
  json_append_string(out, m.username);
  out += ",\"secret\":";
  json_append_string(out, m.secret);
  out += '}';
  return out;
}

std::string auth_response_write_json(const AuthResponse& m) {
  std::string out = m.ok ? "{\"ok\":true" : "{\"ok\":false";
  out += ",\"session_id\":";
  messages_opt_string(out, m.session_id);
  out += ",\"message\":";
  json_append_string(out, m.message);
  out += '}';
  return out;
}

std::string error_message_write_json(const ErrorMessage& m) {
  std::string out = "{\"code\":";
  json_append_string(out, m.code);
  out += ",\"message\":";
  json_append_string(out, m.message);
  out += '}';
  return out;
}

base::Result<HandshakeRequest> handshake_request_read_json(std::string_view text) {
  return base::read_json_text(text, handshake_request_spec());
}
base::Result<HandshakeResponse> handshake_response_read_json(std::string_view text) {
  return base::read_json_text(text, handshake_response_spec());
}
base::Result<AuthRequest> auth_request_read_json(std::string_view text) {
  return base::read_json_text(text, auth_request_spec());
}
base::Result<AuthResponse> auth_response_read_json(std::string_view text) {
  return base::read_json_text(text, auth_response_spec());
}
base::Result<ErrorMessage> error_message_read_json(std::string_view text) {
  return base::read_json_text(text, error_message_spec());
}

std::optional<std::string> proto_check_hello(const HandshakeRequest& hello) {
  if (hello.protocol != kProtocolName) {
    return fmt::format("not a `{}` connection: this port speaks `{}`, the peer announced `{}`", kProtocolName,
                       kProtocolName, hello.protocol);
  }
  if (hello.version.major != kProtocolVersion.major) {
    return fmt::format(
        "unsupported protocol major version {}: this server speaks {}.{}. A major version differs in frame layout, "
        "so the connection cannot continue",
        hello.version.major, kProtocolVersion.major, kProtocolVersion.minor);
  }
  return std::nullopt;
}

std::string_view proto_hello_refusal_code(const HandshakeRequest& hello) {
  return hello.protocol != kProtocolName ? "protocol_name" : "protocol_version";
}

HandshakeResponse proto_hello_ok(std::uint64_t granted) {
  return HandshakeResponse{true, kProtocolVersion, "ok", granted, std::nullopt};
}

HandshakeResponse proto_hello_refused(const HandshakeRequest& hello, std::string message) {
  return HandshakeResponse{false, kProtocolVersion, std::move(message), 0,
                           std::string(proto_hello_refusal_code(hello))};
}

std::string proto_capability_names(std::uint64_t bits) {
  if (bits == 0) return "none";
  std::string names;
  for (auto [bit, name] : {std::pair<std::uint64_t, std::string_view>{kCapCorrelationId, "correlation-id"},
                           {kCapServerSideParameters, "server-side-parameters"},
                           {kCapSessionTransactions, "session-transactions"}}) {
    if (!(bits & bit)) continue;
    if (!names.empty()) names += ", ";
    names += name;
  }
  std::uint64_t unknown = bits & ~kCapAll;
  if (unknown == 0) return names;
  if (names.empty()) return fmt::format("unknown capability bits {:#x}", unknown);
  return fmt::format("{} and unknown capability bits {:#x}", names, unknown);
}

std::optional<std::string> proto_missing_capabilities(std::uint64_t required, std::uint64_t granted) {
  std::uint64_t missing = required & ~granted;
  if (missing == 0) return std::nullopt;
  return fmt::format(
      "this server does not support a capability this client requires ({}); it is probably older "
      "than this client",
      proto_capability_names(missing));
}

base::Result<std::string> proto_request_write_json(const QuorvynRequest& r) {
  std::string out = "{\"request_id\":";
  json_append_string(out, r.request_id);
  out += ",\"database\":";
  json_append_string(out, r.database);
  out += ",\"region_hint\":";
  messages_opt_string(out, r.region_hint);
  out += ",\"op\":";
  if (auto s = client_op_write_json(r.op, out); !s) return base::fail(std::move(s.error()));
  out += ",\"options\":";
  client_request_options_write_json(r.options, out);
  out += ",\"principal\":";
  if (r.principal) {
    out += "{\"username\":";
    json_append_string(out, r.principal->username);
    out += ",\"roles\":[";
    for (std::size_t i = 0; i < r.principal->roles.size(); ++i) {
      if (i) out += ',';
      json_append_string(out, r.principal->roles[i]);
    }
    out += "],\"database_grants\":{";
    bool first = true;
    for (const auto& [db, roles] : r.principal->database_grants) {
      if (!first) out += ',';
      first = false;
      json_append_string(out, db);
      out += ":[";
      for (std::size_t i = 0; i < roles.size(); ++i) {
        if (i) out += ',';
        json_append_string(out, roles[i]);
      }
      out += ']';
    }
    out += "}}";
  } else {
    out += "null";
  }
  out += ",\"origin_region\":";
  messages_opt_string(out, r.origin_region);
  out += ",\"hop_count\":" + std::to_string(r.hop_count);
  if (r.routing_epoch) out += ",\"routing_epoch\":" + std::to_string(*r.routing_epoch);
  if (r.correlation_id) {
    out += ",\"correlation_id\":";
    json_append_string(out, *r.correlation_id);
  }
  out += '}';
  return out;
}

}  // namespace quorvyn::protocol
