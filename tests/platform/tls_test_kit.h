// Test certificates and a one-connection TLS server on 127.0.0.1, both made
// with OpenSSL in the test process. A TlsTestPki writes a CA, a server
// certificate for "localhost" and 127.0.0.1, a client certificate signed by
// the same CA, and a second, unrelated CA into a directory as PEM files.
#pragma once

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "test_util/loopback_listener.h"

namespace quorvyn::tls_test {

inline EVP_PKEY* make_key() { return EVP_EC_gen("P-256"); }

inline void add_ext(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) throw std::runtime_error("extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A certificate for `key`, signed by issuer_key (self-signed when issuer is null).
inline X509* make_cert(const char* cn, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuer_key, bool ca, const char* san,
                       long serial) {
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  X509* signer = issuer != nullptr ? issuer : cert;
  X509_set_issuer_name(cert, X509_get_subject_name(signer));
  add_ext(cert, signer, NID_basic_constraints, ca ? "critical,CA:TRUE" : "critical,CA:FALSE");
  add_ext(cert, signer, NID_key_usage, ca ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
  if (san != nullptr) add_ext(cert, signer, NID_subject_alt_name, san);
  X509_sign(cert, issuer_key != nullptr ? issuer_key : key, EVP_sha256());
  return cert;
}

inline void write_cert(const std::filesystem::path& p, X509* cert) {
  std::FILE* f = std::fopen(p.c_str(), "wb");
  PEM_write_X509(f, cert);
  std::fclose(f);
}

inline void write_key(const std::filesystem::path& p, EVP_PKEY* key) {
  std::FILE* f = std::fopen(p.c_str(), "wb");
  PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
}

struct TlsTestPki {
  std::filesystem::path ca, other_ca, server_cert, server_key, client_cert, client_key;

  explicit TlsTestPki(const std::filesystem::path& dir) {
    ca = dir / "ca.pem";
    other_ca = dir / "other-ca.pem";
    server_cert = dir / "server.pem";
    server_key = dir / "server.key";
    client_cert = dir / "client.pem";
    client_key = dir / "client.key";
    EVP_PKEY* ca_key = make_key();
    X509* ca_cert = make_cert("Test CA", ca_key, nullptr, nullptr, true, nullptr, 1);
    EVP_PKEY* other_key = make_key();
    X509* other_cert = make_cert("Other CA", other_key, nullptr, nullptr, true, nullptr, 2);
    EVP_PKEY* s_key = make_key();
    X509* s_cert = make_cert("localhost", s_key, ca_cert, ca_key, false, "DNS:localhost,IP:127.0.0.1", 3);
    EVP_PKEY* c_key = make_key();
    X509* c_cert = make_cert("client", c_key, ca_cert, ca_key, false, nullptr, 4);
    write_cert(ca, ca_cert);
    write_cert(other_ca, other_cert);
    write_cert(server_cert, s_cert);
    write_key(server_key, s_key);
    write_cert(client_cert, c_cert);
    write_key(client_key, c_key);
    for (X509* c : {ca_cert, other_cert, s_cert, c_cert}) X509_free(c);
    for (EVP_PKEY* k : {ca_key, other_key, s_key, c_key}) EVP_PKEY_free(k);
  }
};

// Accepts one connection, runs the TLS handshake as a server and then hands
// the session to `serve`. With require_client_cert the client must present a
// certificate that verifies against the PKI's CA.
class TlsTestServer {
 public:
  using Serve = std::function<void(SSL*)>;

  TlsTestServer(const TlsTestPki& pki, bool require_client_cert, Serve serve) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_file(ctx_, pki.server_cert.c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(ctx_, pki.server_key.c_str(), SSL_FILETYPE_PEM);
    if (require_client_cert) {
      SSL_CTX_load_verify_locations(ctx_, pki.ca.c_str(), nullptr);
      SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    }
    const test_util::LoopbackListener listener = test_util::listen_on_loopback();
    fd_ = listener.fd;
    port_ = listener.port;
    thread_ = std::thread([this, serve = std::move(serve)] { run(serve); });
  }
  ~TlsTestServer() {
    thread_.join();
    ::close(fd_);
    SSL_CTX_free(ctx_);
  }
  std::uint16_t port() const { return port_; }
  // Read after the server is gone (the destructor joins).
  bool handshake_ok = false;

 private:
  void run(const Serve& serve) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return;
    int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    timeval tv{5, 0};
    ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, c);
    if (SSL_accept(ssl) == 1) {
      handshake_ok = true;
      serve(ssl);
      SSL_shutdown(ssl);
    }
    ERR_clear_error();
    SSL_free(ssl);
    ::close(c);
  }

  SSL_CTX* ctx_ = nullptr;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

// Reads exactly n bytes from the session; false at end of stream or error.
inline bool ssl_read_n(SSL* ssl, char* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    std::size_t k = 0;
    if (SSL_read_ex(ssl, out + got, n - got, &k) != 1) return false;
    got += k;
  }
  return true;
}

}  // namespace quorvyn::tls_test
