// The native client against a scripted server on 127.0.0.1: each frame the
// client sends is answered by the next scripted reply.
#include "protocol/native_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "test_util/loopback_listener.h"

namespace quorvyn::protocol {
namespace {

std::string frame(NativeFrameTag tag, std::string_view body) {
  std::string f;
  f += static_cast<char>(1);
  f += static_cast<char>(tag);
  auto n = static_cast<std::uint32_t>(body.size());
  for (int s = 24; s >= 0; s -= 8) f += static_cast<char>((n >> s) & 0xFF);
  return f + std::string(body);
}

// Listens on an ephemeral port; serves one connection with the script.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::vector<std::string> replies) {
    const test_util::LoopbackListener listener = test_util::listen_on_loopback();
    fd_ = listener.fd;
    port_ = listener.port;
    thread_ = std::thread([this, replies = std::move(replies)] { serve(replies); });
  }
  ~ScriptedServer() {
    thread_.join();
    ::close(fd_);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  std::vector<int> received_tags;

 private:
  void serve(const std::vector<std::string>& replies) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 3000) <= 0) return;
    int c = ::accept(fd_, nullptr, nullptr);
    timeval tv{3, 0};
    ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    for (const auto& reply : replies) {
      char h[6];
      if (!read_n(c, h, 6)) break;
      std::uint32_t n = 0;
      for (int i = 2; i < 6; ++i) n = (n << 8) | static_cast<unsigned char>(h[i]);
      std::string body(n, '\0');
      if (!read_n(c, body.data(), n)) break;
      received_tags.push_back(h[1]);
      ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
    }
    ::close(c);
  }
  static bool read_n(int c, char* p, std::size_t n) {
    while (n > 0) {
      ssize_t r = ::recv(c, p, n, 0);
      if (r <= 0) return false;
      p += r;
      n -= static_cast<std::size_t>(r);
    }
    return true;
  }
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

ClientTimeouts test_timeouts() {
  using namespace std::chrono_literals;
  return {2s, 2s, 2s};
}

const std::string kHelloOk = frame(NativeFrameTag::HelloOk, handshake_response_write_json(proto_hello_ok(5)));

TEST(NativeClientTest, FullSession) {
  QuorvynRequest req;
  req.request_id = "cli-1-1";
  req.database = "db";
  req.op = model::SqlOp{model::SqlQuery{"select 1", {}}};
  ScriptedServer server(
      {kHelloOk, frame(NativeFrameTag::AuthOk, R"({"ok":true,"session_id":"s1","message":"ok"})"),
       frame(NativeFrameTag::Response, response_write_json(response_success("cli-1-1", ResponseMessage{"hi"}))),
       frame(NativeFrameTag::Pong, ""), frame(NativeFrameTag::Bye, "")});
  auto c = NativeClient::connect_plain(server.address(), test_timeouts());
  ASSERT_TRUE(c.has_value()) << c.error().to_string();
  ASSERT_TRUE(c->handshake("quorvyn-cli", 0).has_value());
  EXPECT_EQ(c->granted(), 5u);
  ASSERT_TRUE(c->authenticate("u", "p").has_value());
  EXPECT_EQ(c->session_id(), "s1");
  auto r = c->request(req);
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  EXPECT_EQ(std::get<ResponseMessage>(r->data).text, "hi");
  EXPECT_TRUE(c->ping().has_value());
  EXPECT_TRUE(c->close().has_value());
  EXPECT_TRUE(c->close().has_value());
  EXPECT_EQ(c->request(req).error().to_string(), "not connected");
  EXPECT_FALSE(c->session_id().has_value());
}

TEST(NativeClientTest, BadReplies) {
  struct Case {
    std::vector<std::string> script;
    std::string want;
  };
  auto hello_with = [](std::string body) { return frame(NativeFrameTag::HelloOk, body); };
  std::vector<Case> cases = {
      {{frame(NativeFrameTag::Error, R"({"code":"handshake_malformed","message":"malformed HELLO"})")},
       "handshake_malformed: malformed HELLO"},
      {{frame(NativeFrameTag::Error, R"({"code":"x"})")}, "protocol error: unreadable ERROR frame body"},
      {{hello_with(R"({"ok":false,"server_version":[1,0],"message":"go away"})")}, "protocol error: go away"},
      {{hello_with(R"({"ok":true,"server_version":[2,0],"message":"ok","features":7})")},
       "protocol error: server speaks protocol major 2 and this client speaks 1; a major version differs in frame "
       "layout, so the connection cannot continue"},
      {{frame(NativeFrameTag::Pong, "")}, "protocol error: unexpected reply to HELLO: Pong"},
      {{std::string("\x01\x03\x01\x00\x00\x01", 6)},
       "io error: frame payload 16777217 exceeds the 16777216-byte limit"},
      {{std::string("\x02\x08\x00\x00\x00\x00", 6)},
       "io error: unsupported frame version 2; this build reads at most 1"},
      {{std::string("\x01\x0d\x00\x00\x00\x00", 6)}, "io error: unknown frame tag 13"},
      {{std::string("\x01\x08\x00\x00\x00\x09{}", 8)},
       "io error: frame declared 9 payload bytes, 2 arrived before the peer closed"},
  };
  for (const auto& c : cases) {
    ScriptedServer server(c.script);
    auto client = NativeClient::connect_plain(server.address(), test_timeouts());
    ASSERT_TRUE(client.has_value());
    auto r = client->handshake("t", 0);
    ASSERT_FALSE(r.has_value()) << c.want;
    EXPECT_EQ(r.error().to_string(), c.want);
  }
  {
    ScriptedServer server({kHelloOk});
    auto client = NativeClient::connect_plain(server.address(), test_timeouts());
    auto r = client->handshake("t", 2);
    EXPECT_EQ(r.error().to_string(),
              "protocol error: this server does not support a capability this client requires "
              "(server-side-parameters); it is probably older than this client");
  }
  {
    ScriptedServer server(
        {kHelloOk, frame(NativeFrameTag::AuthOk, R"({"ok":false,"session_id":null,"message":"authentication failed"})"),
         frame(NativeFrameTag::Pong, "")});
    auto client = NativeClient::connect_plain(server.address(), test_timeouts());
    ASSERT_TRUE(client->handshake("t", 0).has_value());
    EXPECT_EQ(
        client->authenticate("u", std::string(70000, 'x')).error().to_string(),
        "io error: Auth frame payload 70028 exceeds the 65536-byte control-frame limit; the peer would refuse it");
    EXPECT_EQ(client->authenticate("u", "bad").error().to_string(), "auth denied: authentication failed");
    QuorvynRequest req;
    req.op = model::AdminOp{model::AdminPing{}};
    EXPECT_EQ(client->request(req).error().to_string(), "protocol error: unexpected reply to REQUEST: Pong");
  }
}

TEST(NativeClientTest, Addresses) {
  EXPECT_EQ(proto_client_parse_address("127.0.0.1:8427")->port, 8427);
  EXPECT_EQ(proto_client_parse_address("::1:8427")->host, "::1");
  EXPECT_EQ(proto_client_parse_address("h:+80")->port, 80);
  for (auto [addr, want] :
       std::vector<std::pair<std::string, std::string>>{{"h", "invalid address: expected host:port, got `h`"},
                                                        {"h:", "invalid address: invalid port in `h:`"},
                                                        {"h:70000", "invalid address: invalid port in `h:70000`"},
                                                        {"h:8a", "invalid address: invalid port in `h:8a`"},
                                                        {"h:-1", "invalid address: invalid port in `h:-1`"},
                                                        {":8427", "invalid address: empty host"}}) {
    EXPECT_EQ(proto_client_parse_address(addr).error().to_string(), want);
  }
  using namespace std::chrono_literals;
  auto zero = NativeClient::connect_plain("127.0.0.1:1", {0ns, std::nullopt, std::nullopt});
  EXPECT_EQ(zero.error().to_string(), "io error: cannot set a 0 duration timeout");
}

}  // namespace
}  // namespace quorvyn::protocol
