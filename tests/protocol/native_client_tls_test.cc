// The native client over TLS against a scripted in-process TLS server: the
// whole session when the certificate verifies, an Io failure of the first
// frame when it does not, and the set-up refusals as Protocol errors.
#include <gtest/gtest.h>

#include "platform/tls_test_kit.h"
#include "protocol/native_client.h"
#include "test_util/temp_dir.h"

namespace quorvyn::protocol {
namespace {

std::string tls_frame(NativeFrameTag tag, std::string_view body) {
  std::string f;
  f += static_cast<char>(1);
  f += static_cast<char>(tag);
  auto n = static_cast<std::uint32_t>(body.size());
  for (int s = 24; s >= 0; s -= 8) f += static_cast<char>((n >> s) & 0xFF);
  return f + std::string(body);
}

// Answers each frame the client sends with the next scripted reply, and
// records the kinds and bodies it received.
struct TlsScript {
  std::vector<std::string> replies;
  std::vector<int> tags;
  std::vector<std::string> bodies;

  void operator()(SSL* ssl) {
    for (const auto& reply : replies) {
      char h[6];
      if (!tls_test::ssl_read_n(ssl, h, 6)) return;
      std::uint32_t n = 0;
      for (int i = 2; i < 6; ++i) n = (n << 8) | static_cast<unsigned char>(h[i]);
      std::string body(n, '\0');
      if (n > 0 && !tls_test::ssl_read_n(ssl, body.data(), n)) return;
      tags.push_back(h[1]);
      bodies.push_back(body);
      SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
    }
  }
};

ClientTimeouts tls_test_timeouts() {
  using namespace std::chrono_literals;
  return {3s, 3s, 3s};
}

class NativeClientTlsTest : public ::testing::Test {
 protected:
  test_util::TempDir dir_;
  tls_test::TlsTestPki pki_{dir_.path()};
};

TEST_F(NativeClientTlsTest, MutualTlsSessionEndToEnd) {
  TlsScript script{
      {tls_frame(NativeFrameTag::HelloOk, handshake_response_write_json(proto_hello_ok(7))),
       tls_frame(NativeFrameTag::AuthOk, R"({"ok":true,"session_id":"s9","message":"ok"})"),
       tls_frame(NativeFrameTag::Response, response_write_json(response_success("r-1", ResponseMessage{"over tls"}))),
       tls_frame(NativeFrameTag::Bye, "")}};
  std::vector<int> tags;
  std::vector<std::string> bodies;
  {
    tls_test::TlsTestServer server(pki_, true, [&](SSL* ssl) {
      script(ssl);
      tags = script.tags;
      bodies = script.bodies;
    });
    ClientTlsOptions tls{"localhost", pki_.ca.string(), pki_.client_cert.string(), pki_.client_key.string()};
    auto c = NativeClient::connect_tls("127.0.0.1:" + std::to_string(server.port()), tls, tls_test_timeouts());
    ASSERT_TRUE(c) << c.error().to_string();
    EXPECT_TRUE(c->is_tls());
    ASSERT_TRUE(c->handshake("quorvyn-raft", 0)) << "handshake";
    EXPECT_EQ(c->granted(), 7u);
    ASSERT_TRUE(c->authenticate("u", "p"));
    EXPECT_EQ(c->session_id(), "s9");
    QuorvynRequest req;
    req.request_id = "r-1";
    req.database = "db";
    req.op = model::AdminOp{model::AdminPing{}};
    auto r = c->request(req);
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(std::get<ResponseMessage>(r->data).text, "over tls");
    EXPECT_TRUE(c->close());
    EXPECT_FALSE(c->connected());
  }
  using T = NativeFrameTag;
  EXPECT_EQ(tags, (std::vector<int>{int(T::Hello), int(T::Auth), int(T::Request), int(T::Close)}));
  ASSERT_EQ(bodies.size(), 4u);
  EXPECT_NE(bodies[0].find("\"quorvyn-raft\""), std::string::npos);
  EXPECT_NE(bodies[2].find("\"request_id\":\"r-1\""), std::string::npos);
}

TEST_F(NativeClientTlsTest, WrongServerNameFailsTheFirstFrameAsIo) {
  tls_test::TlsTestServer server(pki_, false, [](SSL*) {});
  ClientTlsOptions tls{"db.example.com", pki_.ca.string(), {}, {}};
  auto c = NativeClient::connect_tls("127.0.0.1:" + std::to_string(server.port()), tls, tls_test_timeouts());
  ASSERT_TRUE(c) << c.error().to_string();
  auto r = c->handshake("quorvyn-region-router", 0);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ClientError::Kind::Io);
  EXPECT_NE(r.error().to_string().find("certificate verify failed"), std::string::npos) << r.error().to_string();
  c->close();
}

TEST_F(NativeClientTlsTest, SetUpRefusalIsAProtocolError) {
  tls_test::TlsTestServer server(pki_, false, [](SSL*) {});
  ClientTlsOptions tls{"localhost", pki_.ca.string(), pki_.client_cert.string(), {}};
  auto c = NativeClient::connect_tls("127.0.0.1:" + std::to_string(server.port()), tls, tls_test_timeouts());
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().to_string(),
            "protocol error: tls client_cert_file set without client_key_file (both are required for mTLS)");
  EXPECT_EQ(NativeClient::connect_tls("nohost", tls, tls_test_timeouts()).error().to_string(),
            "invalid address: expected host:port, got `nohost`");
}

}  // namespace
}  // namespace quorvyn::protocol
