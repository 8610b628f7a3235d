// The TLS client against an in-process TLS server with certificates made by
// the test: trust only from the CA file, the server name checked, mutual TLS.
#include "platform/tls.h"

#include <fcntl.h>

#include <fstream>

#include <gtest/gtest.h>

#include "platform/tls_test_kit.h"
#include "test_util/temp_dir.h"

namespace quorvyn::platform {
namespace {

using tls_test::TlsTestPki;
using tls_test::TlsTestServer;

// Echoes one 4-byte message back.
void echo_four(SSL* ssl) {
  char buf[4];
  if (tls_test::ssl_read_n(ssl, buf, 4)) SSL_write(ssl, buf, 4);
}

base::Result<TlsStream> open_tls(std::uint16_t port, const TlsClientOptions& options) {
  NetTimeouts t{std::chrono::seconds(5), std::chrono::seconds(5), std::chrono::seconds(5)};
  auto sock = NetSocket::connect("127.0.0.1", port, t);
  if (!sock) return base::fail(sock.error());
  return TlsStream::client(std::move(*sock), options);
}

// Writes "ping" and reads the 4-byte echo; the handshake runs on the write.
base::Result<std::string> round_trip(TlsStream& s) {
  if (auto w = s.write_all("ping"); !w) return base::fail(w.error());
  std::string got;
  char buf[16];
  while (got.size() < 4) {
    auto r = s.read_some(buf, sizeof buf);
    if (!r) return base::fail(r.error());
    if (*r == 0) break;
    got.append(buf, *r);
  }
  return got;
}

class TlsClientTest : public ::testing::Test {
 protected:
  test_util::TempDir dir_;
  TlsTestPki pki_{dir_.path()};
};

TEST_F(TlsClientTest, VerifiedServerNameAndAddressWork) {
  for (const char* name : {"localhost", "127.0.0.1"}) {
    SCOPED_TRACE(name);
    TlsTestServer server(pki_, false, echo_four);
    auto s = open_tls(server.port(), {name, pki_.ca.string(), {}, {}});
    ASSERT_TRUE(s) << s.error().message();
    auto echoed = round_trip(*s);
    ASSERT_TRUE(echoed) << echoed.error().message();
    EXPECT_EQ(*echoed, "ping");
    s->close();
  }
}

TEST_F(TlsClientTest, UntrustedOrMismatchedServerFailsAtTheHandshake) {
  struct Case {
    const char* label;
    std::string server_name;
    std::optional<std::string> ca_file;
  };
  const Case cases[] = {
      {"wrong name", "db.example.com", pki_.ca.string()},
      {"wrong address", "127.0.0.2", pki_.ca.string()},
      {"no CA file: no roots at all", "localhost", std::nullopt},
      {"another CA", "localhost", pki_.other_ca.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TlsTestServer server(pki_, false, echo_four);
    auto s = open_tls(server.port(), {c.server_name, c.ca_file, {}, {}});
    ASSERT_TRUE(s) << s.error().message();  // set-up passes; the handshake refuses
    auto echoed = round_trip(*s);
    ASSERT_FALSE(echoed);
    EXPECT_EQ(echoed.error().kind(), base::EngineError::Kind::Io);
    EXPECT_NE(echoed.error().message().find("certificate verify failed"), std::string::npos)
        << echoed.error().message();
    s->close();
  }
}

TEST_F(TlsClientTest, MutualTlsNeedsTheClientCertificate) {
  {
    TlsTestServer server(pki_, true, echo_four);
    auto s =
        open_tls(server.port(), {"localhost", pki_.ca.string(), pki_.client_cert.string(), pki_.client_key.string()});
    ASSERT_TRUE(s) << s.error().message();
    auto echoed = round_trip(*s);
    ASSERT_TRUE(echoed) << echoed.error().message();
    EXPECT_EQ(*echoed, "ping");
  }
  TlsTestServer server(pki_, true, echo_four);
  auto s = open_tls(server.port(), {"localhost", pki_.ca.string(), {}, {}});
  ASSERT_TRUE(s);
  // Under TLS 1.3 the server's refusal arrives after the client finished, so
  // it shows at the latest on the first read.
  auto echoed = round_trip(*s);
  EXPECT_TRUE(!echoed || echoed->empty()) << *echoed;
  s->close();
  EXPECT_FALSE(server.handshake_ok);
}

TEST_F(TlsClientTest, SetUpRefusalsNameTheFaultInOrder) {
  auto write = [&](const char* name, const std::string& text) {
    std::ofstream(dir_.path() / name) << text;
    return (dir_.path() / name).string();
  };
  std::string empty = write("empty.pem", "");
  std::string bad = write("bad.pem", "-----BEGIN CERTIFICATE-----\n@@not base64@@\n-----END CERTIFICATE-----\n");
  std::string missing = (dir_.path() / "missing.pem").string();
  std::string cert = pki_.client_cert.string();
  std::string key = pki_.client_key.string();
  std::string ca = pki_.ca.string();
  struct Case {
    TlsClientOptions options;
    std::string text;
  };
  const Case cases[] = {
      {{"localhost", ca, std::nullopt, key},
       "tls client_key_file set without client_cert_file (both are required for mTLS)"},
      {{"localhost", ca, cert, std::nullopt},
       "tls client_cert_file set without client_key_file (both are required for mTLS)"},
      {{"localhost", ca, missing, key}, "tls client_cert_file `" + missing + "`: No such file or directory"},
      {{"localhost", ca, empty, key}, "tls client_cert_file `" + empty + "` has no certificates"},
      {{"localhost", ca, cert, cert}, "tls client_key_file `" + cert + "` has no private key"},
      {{"localhost", ca, cert, missing}, "tls client_key_file `" + missing + "`: No such file or directory"},
      {{"localhost", missing, {}, {}}, "tls ca_file `" + missing + "`: No such file or directory"},
      {{"localhost", ca, pki_.server_cert.string(), key}, "tls client identity: "},  // key of another certificate
      {{"", ca, {}, {}}, "invalid server name ``: "},
      {{"bad name!", ca, {}, {}}, "invalid server name `bad name!`: "},
      // The identity is checked before the trust roots and the server name.
      {{"bad name!", missing, missing, key}, "tls client_cert_file `" + missing + "`: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    auto s = TlsStream::client(NetSocket(fd), c.options);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().kind(), base::EngineError::Kind::Config);
    EXPECT_EQ(s.error().message().substr(0, c.text.size()), c.text);
    // The socket went with the failure.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
  }
  // An empty CA file is no parse fault: it gives an empty root set.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_TRUE(TlsStream::client(NetSocket(fd), {"localhost", empty, {}, {}}));
  // A broken PEM item is a parse fault.
  fd = ::socket(AF_INET, SOCK_STREAM, 0);
  auto s = TlsStream::client(NetSocket(fd), {"localhost", bad, {}, {}});
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message().rfind("tls ca_file `" + bad + "` parse: ", 0), 0u) << s.error().message();
}

}  // namespace
}  // namespace quorvyn::platform
