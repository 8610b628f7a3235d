#include "platform/tls.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <fmt/format.h>

namespace quorvyn::platform {

namespace tls_detail {

struct CtxFree {
  void operator()(SSL_CTX* p) const { SSL_CTX_free(p); }
};
struct SslFree {
  void operator()(SSL* p) const { SSL_free(p); }
};
struct X509Free {
  void operator()(X509* p) const { X509_free(p); }
};
struct PkeyFree {
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
struct BioFree {
  void operator()(BIO* p) const { BIO_free(p); }
};
using CtxPtr = std::unique_ptr<SSL_CTX, CtxFree>;
using SslPtr = std::unique_ptr<SSL, SslFree>;
using X509Ptr = std::unique_ptr<X509, X509Free>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

// The oldest queued OpenSSL error as text (and the queue emptied), or `fallback`.
std::string openssl_text(std::string_view fallback = "unknown error") {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return std::string(fallback);
  const char* reason = ERR_reason_error_string(code);
  if (reason != nullptr) return reason;
  char buf[256];
  ERR_error_string_n(code, buf, sizeof buf);
  return buf;
}

base::EngineError setup_error(std::string text) { return base::EngineError::config(std::move(text)); }

struct PemItem {
  std::string name;
  std::vector<unsigned char> der;
};

// Every PEM item of a file, in order. The caller gets the file-open failure
// (open_failed) or a malformed-item failure (parse_failed) as a text.
struct PemFile {
  std::vector<PemItem> items;
  std::optional<std::string> open_failed;
  std::optional<std::string> parse_failed;
};

PemFile read_pem_items(const std::string& path) {
  PemFile out;
  ERR_clear_error();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    out.open_failed = std::strerror(errno);
    return out;
  }
  BioPtr bio(BIO_new_fp(f, BIO_CLOSE));
  if (!bio) {
    std::fclose(f);
    out.open_failed = openssl_text();
    return out;
  }
  for (;;) {
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long len = 0;
    if (PEM_read_bio(bio.get(), &name, &header, &data, &len) == 0) {
      unsigned long err = ERR_peek_last_error();
      // Running out of "-----BEGIN" lines is the normal end of the file.
      if (ERR_GET_LIB(err) == ERR_LIB_PEM && ERR_GET_REASON(err) == PEM_R_NO_START_LINE) {
        ERR_clear_error();
      } else {
        out.parse_failed = openssl_text("malformed PEM item");
      }
      break;
    }
    out.items.push_back({name, std::vector<unsigned char>(data, data + len)});
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(data);
  }
  return out;
}

bool is_certificate_item(const std::string& name) { return name == "CERTIFICATE" || name == "X509 CERTIFICATE"; }

bool is_key_item(const std::string& name) {
  return name == "PRIVATE KEY" || name == "RSA PRIVATE KEY" || name == "EC PRIVATE KEY";
}

base::Result<std::vector<X509Ptr>> read_certificates(const std::string& path, std::string_view label,
                                                     bool require_one) {
  PemFile pem = read_pem_items(path);
  if (pem.open_failed) return base::fail(setup_error(fmt::format("tls {} `{}`: {}", label, path, *pem.open_failed)));
  if (pem.parse_failed) {
    return base::fail(setup_error(fmt::format("tls {} `{}` parse: {}", label, path, *pem.parse_failed)));
  }
  std::vector<X509Ptr> certs;
  for (const PemItem& item : pem.items) {
    if (!is_certificate_item(item.name)) continue;
    const unsigned char* p = item.der.data();
    X509Ptr cert(d2i_X509(nullptr, &p, static_cast<long>(item.der.size())));
    if (!cert) return base::fail(setup_error(fmt::format("tls {} `{}` parse: {}", label, path, openssl_text())));
    certs.push_back(std::move(cert));
  }
  if (require_one && certs.empty()) {
    return base::fail(setup_error(fmt::format("tls {} `{}` has no certificates", label, path)));
  }
  return certs;
}

base::Result<PkeyPtr> read_private_key(const std::string& path) {
  PemFile pem = read_pem_items(path);
  if (pem.open_failed)
    return base::fail(setup_error(fmt::format("tls client_key_file `{}`: {}", path, *pem.open_failed)));
  if (pem.parse_failed) {
    return base::fail(setup_error(fmt::format("tls client_key_file `{}` parse: {}", path, *pem.parse_failed)));
  }
  for (const PemItem& item : pem.items) {
    if (!is_key_item(item.name)) continue;
    // Re-wrap the one item so OpenSSL's reader picks the right key format.
    BioPtr mem(BIO_new(BIO_s_mem()));
    PkeyPtr key;
    if (mem &&
        PEM_write_bio(mem.get(), item.name.c_str(), "", item.der.data(), static_cast<long>(item.der.size())) > 0) {
      key.reset(PEM_read_bio_PrivateKey(mem.get(), nullptr, nullptr, nullptr));
    }
    if (!key) return base::fail(setup_error(fmt::format("tls client_key_file `{}` parse: {}", path, openssl_text())));
    return key;
  }
  return base::fail(setup_error(fmt::format("tls client_key_file `{}` has no private key", path)));
}

bool is_ip_address(const std::string& name) {
  unsigned char buf[16];
  return ::inet_pton(AF_INET, name.c_str(), buf) == 1 || ::inet_pton(AF_INET6, name.c_str(), buf) == 1;
}

// A DNS name as certificates carry it: dot-separated labels of letters,
// digits, '-' and '_', none empty and none longer than 63, 253 in all.
std::optional<std::string> dns_name_fault(std::string_view name) {
  if (name.empty()) return "empty name";
  if (name.back() == '.') name.remove_suffix(1);
  if (name.empty() || name.size() > 253) return "invalid dns name";
  std::size_t label = 0;
  for (char c : name) {
    if (c == '.') {
      if (label == 0) return "invalid dns name";
      label = 0;
      continue;
    }
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok || ++label > 63) return "invalid dns name";
  }
  if (label == 0) return "invalid dns name";
  return std::nullopt;
}

base::EngineError stream_error(SSL* ssl, int rc, std::string_view what) {
  int err = SSL_get_error(ssl, rc);
  int saved_errno = errno;
  if (err == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) {
    if (rc == 0 || saved_errno == 0) {
      return base::EngineError::io(std::make_error_code(std::errc::connection_reset),
                                   fmt::format("{}: unexpected end of stream", what));
    }
    return base::EngineError::io(std::error_code(saved_errno, std::generic_category()), std::strerror(saved_errno));
  }
  if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) {
    // A blocking socket only "wants" more when its time-out ran out.
    return base::EngineError::io(std::make_error_code(std::errc::timed_out), "operation timed out");
  }
  std::string text = openssl_text();
  long verify = SSL_get_verify_result(ssl);
  if (verify != X509_V_OK) text += fmt::format(" ({})", X509_verify_cert_error_string(verify));
  return base::EngineError::io(std::make_error_code(std::errc::protocol_error), fmt::format("{}: {}", what, text));
}

}  // namespace tls_detail

base::Result<TlsStream> TlsStream::client(NetSocket socket, const TlsClientOptions& options) {
  using namespace tls_detail;
  ERR_clear_error();
  // 1. Provider and protocol versions.
  CtxPtr ctx(SSL_CTX_new(TLS_client_method()));
  if (!ctx || SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION) != 1) {
    return base::fail(setup_error(fmt::format("tls provider: {}", openssl_text())));
  }
  // 2. Client identity: both files or neither.
  if (options.client_key_file && !options.client_cert_file) {
    return base::fail(setup_error("tls client_key_file set without client_cert_file (both are required for mTLS)"));
  }
  if (options.client_cert_file && !options.client_key_file) {
    return base::fail(setup_error("tls client_cert_file set without client_key_file (both are required for mTLS)"));
  }
  std::vector<X509Ptr> chain;
  PkeyPtr key;
  if (options.client_cert_file) {
    auto certs = read_certificates(*options.client_cert_file, "client_cert_file", true);
    if (!certs) return base::fail(certs.error());
    chain = std::move(*certs);
    auto k = read_private_key(*options.client_key_file);
    if (!k) return base::fail(k.error());
    key = std::move(*k);
  }
  // 3. Trusted roots: the CA file's certificates only.
  X509_STORE* store = SSL_CTX_get_cert_store(ctx.get());
  if (options.ca_file) {
    auto roots = read_certificates(*options.ca_file, "ca_file", false);
    if (!roots) return base::fail(roots.error());
    for (const X509Ptr& root : *roots) {
      if (X509_STORE_add_cert(store, root.get()) != 1) {
        return base::fail(setup_error(fmt::format("tls ca_file `{}`: {}", *options.ca_file, openssl_text())));
      }
    }
  }
  SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  // Frames carry their own lengths, so a peer that drops the connection
  // without close_notify reads as an ordinary end of stream.
  SSL_CTX_set_options(ctx.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
  // 4. Attach the client identity.
  if (!chain.empty()) {
    bool ok = SSL_CTX_use_certificate(ctx.get(), chain[0].get()) == 1;
    for (std::size_t i = 1; ok && i < chain.size(); ++i) {
      ok = SSL_CTX_add1_chain_cert(ctx.get(), chain[i].get()) == 1;
    }
    ok = ok && SSL_CTX_use_PrivateKey(ctx.get(), key.get()) == 1 && SSL_CTX_check_private_key(ctx.get()) == 1;
    if (!ok) return base::fail(setup_error(fmt::format("tls client identity: {}", openssl_text())));
  }
  // 5. The server name the certificate must carry.
  const std::string& name = options.server_name;
  bool ip = is_ip_address(name);
  if (!ip) {
    if (auto fault = dns_name_fault(name)) {
      return base::fail(setup_error(fmt::format("invalid server name `{}`: {}", name, *fault)));
    }
  }
  // 6. The connection over the socket.
  SslPtr ssl(SSL_new(ctx.get()));
  bool ok = ssl && SSL_set_fd(ssl.get(), socket.fd()) == 1;
  if (ok && ip) {
    ok = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), name.c_str()) == 1;
  } else if (ok) {
    // A wildcard stands for one whole left-most label only ("*.example.com").
    SSL_set_hostflags(ssl.get(), X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    ok = SSL_set_tlsext_host_name(ssl.get(), name.c_str()) == 1 && SSL_set1_host(ssl.get(), name.c_str()) == 1;
  }
  if (!ok) return base::fail(setup_error(fmt::format("tls client: {}", openssl_text())));
  SSL_set_connect_state(ssl.get());
  return TlsStream(std::move(socket), ssl.release());
}

TlsStream::TlsStream(TlsStream&& o) noexcept
    : socket_(std::move(o.socket_)), ssl_(o.ssl_), handshake_done_(o.handshake_done_) {
  o.ssl_ = nullptr;
}

TlsStream& TlsStream::operator=(TlsStream&& o) noexcept {
  if (this != &o) {
    close();
    socket_ = std::move(o.socket_);
    ssl_ = o.ssl_;
    handshake_done_ = o.handshake_done_;
    o.ssl_ = nullptr;
  }
  return *this;
}

void TlsStream::close() noexcept {
  if (ssl_ != nullptr) {
    auto* ssl = static_cast<SSL*>(ssl_);
    if (handshake_done_) SSL_shutdown(ssl);
    SSL_free(ssl);
    ERR_clear_error();
    ssl_ = nullptr;
  }
  socket_.close();
}

base::Status TlsStream::ensure_handshake() {
  if (handshake_done_) return {};
  auto* ssl = static_cast<SSL*>(ssl_);
  ERR_clear_error();
  errno = 0;
  int rc = SSL_connect(ssl);
  if (rc != 1) return base::fail(tls_detail::stream_error(ssl, rc, "tls handshake"));
  handshake_done_ = true;
  return {};
}

base::Status TlsStream::write_all(std::string_view bytes) {
  if (ssl_ == nullptr) return base::fail(base::EngineError::io(std::make_error_code(std::errc::not_connected)));
  if (auto s = ensure_handshake(); !s) return s;
  auto* ssl = static_cast<SSL*>(ssl_);
  while (!bytes.empty()) {
    ERR_clear_error();
    errno = 0;
    std::size_t written = 0;
    int rc = SSL_write_ex(ssl, bytes.data(), bytes.size(), &written);
    if (rc != 1) return base::fail(tls_detail::stream_error(ssl, rc, "tls write"));
    bytes.remove_prefix(written);
  }
  return {};
}

base::Result<std::size_t> TlsStream::read_some(char* buf, std::size_t len) {
  if (ssl_ == nullptr) return base::fail(base::EngineError::io(std::make_error_code(std::errc::not_connected)));
  if (auto s = ensure_handshake(); !s) return base::fail(s.error());
  auto* ssl = static_cast<SSL*>(ssl_);
  ERR_clear_error();
  errno = 0;
  std::size_t got = 0;
  int rc = SSL_read_ex(ssl, buf, len, &got);
  if (rc == 1) return got;
  if (SSL_get_error(ssl, rc) == SSL_ERROR_ZERO_RETURN) return std::size_t{0};
  return base::fail(tls_detail::stream_error(ssl, rc, "tls read"));
}

}  // namespace quorvyn::platform
