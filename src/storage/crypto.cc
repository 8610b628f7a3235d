#include "storage/crypto.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "base/ascii_text.h"
#include "platform/random.h"
#include "storage/engine_meta.h"
#include "storage/lock.h"

namespace quorvyn::storage {

namespace crypto_detail {

constexpr std::uint64_t kMaxPlaintext = 1ull << 36;
// EVP takes int lengths; large values are fed in pieces.
constexpr std::size_t kChunk = 1u << 30;

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

base::EngineError storage_error(std::string m) { return base::EngineError::storage(std::move(m)); }

base::EngineError decryption_failed() {
  return storage_error("value decryption failed (wrong encryption key or tampered data)");
}

// Runs the cipher over `in` into `out` (same length) in int-sized pieces.
bool cipher_update(EVP_CIPHER_CTX* ctx, bool encrypt, const char* in, std::size_t len, char* out) {
  std::size_t done = 0;
  while (done < len) {
    int piece = static_cast<int>(std::min(kChunk, len - done));
    int produced = 0;
    auto* o = reinterpret_cast<unsigned char*>(out + done);
    const auto* i = reinterpret_cast<const unsigned char*>(in + done);
    int ok = encrypt ? EVP_EncryptUpdate(ctx, o, &produced, i, piece) : EVP_DecryptUpdate(ctx, o, &produced, i, piece);
    if (ok != 1 || produced != piece) return false;
    done += static_cast<std::size_t>(piece);
  }
  return true;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace crypto_detail

base::Result<DataCipher> DataCipher::create(std::string_view key) {
  if (key.size() != kDataKeyLen) {
    return base::fail(crypto_detail::storage_error(
        fmt::format("an encryption key must be {} bytes, got {}", kDataKeyLen, key.size())));
  }
  DataCipher c;
  std::memcpy(c.key_.data(), key.data(), kDataKeyLen);
  return c;
}

base::Result<Bytes> storage_seal(const DataCipher& cipher, std::string_view plaintext) {
  unsigned char nonce[kSealNonceLen];
  if (auto first = platform::random_bytes(nonce, sizeof nonce); !first) {
    if (auto second = platform::random_bytes(nonce, sizeof nonce); !second) {
      return base::fail(
          crypto_detail::storage_error(fmt::format("CSPRNG nonce generation failed: {}", second.error().message())));
    }
  }
  if (plaintext.size() > crypto_detail::kMaxPlaintext) {
    return base::fail(crypto_detail::storage_error("value encryption failed"));
  }
  Bytes out(kSealNonceLen + plaintext.size() + kSealTagLen, '\0');
  std::memcpy(out.data(), nonce, kSealNonceLen);
  crypto_detail::Ctx ctx(EVP_CIPHER_CTX_new());
  const auto* key = reinterpret_cast<const unsigned char*>(cipher.key().data());
  bool ok =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kSealNonceLen, nullptr) == 1 &&
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key, nonce) == 1 &&
      crypto_detail::cipher_update(ctx.get(), true, plaintext.data(), plaintext.size(), out.data() + kSealNonceLen);
  int final_len = 0;
  ok = ok &&
       EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data() + kSealNonceLen), &final_len) == 1 &&
       final_len == 0 &&
       EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kSealTagLen,
                           out.data() + kSealNonceLen + plaintext.size()) == 1;
  if (!ok) return base::fail(crypto_detail::storage_error("value encryption failed"));
  return out;
}

base::Result<Bytes> storage_open_sealed(const DataCipher& cipher, std::string_view sealed) {
  if (sealed.size() < kSealNonceLen) {
    return base::fail(crypto_detail::storage_error("encrypted value is shorter than the nonce (corrupt)"));
  }
  if (sealed.size() < kSealOverhead || sealed.size() > crypto_detail::kMaxPlaintext + 44) {
    return base::fail(crypto_detail::decryption_failed());
  }
  const std::size_t len = sealed.size() - kSealOverhead;
  Bytes out(len, '\0');
  std::string tag(sealed.substr(kSealNonceLen + len));
  crypto_detail::Ctx ctx(EVP_CIPHER_CTX_new());
  const auto* key = reinterpret_cast<const unsigned char*>(cipher.key().data());
  const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
  int final_len = 0;
  bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kSealNonceLen, nullptr) == 1 &&
            EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key, nonce) == 1 &&
            crypto_detail::cipher_update(ctx.get(), false, sealed.data() + kSealNonceLen, len, out.data()) &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kSealTagLen, tag.data()) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data() + len), &final_len) == 1;
  if (!ok) return base::fail(crypto_detail::decryption_failed());
  return out;
}

base::Result<Bytes> storage_generate_data_key() {
  Bytes key(kDataKeyLen, '\0');
  if (auto st = platform::random_bytes(key.data(), key.size()); !st) {
    return base::fail(
        crypto_detail::storage_error(fmt::format("CSPRNG data key generation failed: {}", st.error().message())));
  }
  return key;
}

base::Result<std::string> storage_seal_key_check(const DataCipher& data_cipher) {
  auto sealed = storage_seal(data_cipher, kKeyCheckConstant);
  if (!sealed) return base::fail(sealed.error());
  return base::hex_lower(*sealed);
}

base::Status storage_verify_key_check(const DataCipher& data_cipher, std::string_view key_check) {
  auto sealed = hex_decode(key_check);
  if (!sealed) return base::fail(crypto_detail::storage_error("engine.json key_check is not valid hex"));
  auto plain = storage_open_sealed(data_cipher, *sealed);
  if (!plain) return base::fail(plain.error());
  if (*plain != kKeyCheckConstant) {
    return base::fail(crypto_detail::storage_error("encryption key does not match this data dir"));
  }
  return {};
}

base::Result<std::string> storage_wrap_data_key(std::string_view key_file_key, std::string_view data_key) {
  auto kek = DataCipher::create(key_file_key);
  if (!kek) return base::fail(kek.error());
  auto sealed = storage_seal(*kek, data_key);
  if (!sealed) return base::fail(sealed.error());
  return base::hex_lower(*sealed);
}

base::Result<Bytes> storage_unwrap_data_key(std::string_view key_file_key, std::string_view wrapped_dek) {
  auto sealed = hex_decode(wrapped_dek);
  if (!sealed) return base::fail(crypto_detail::storage_error("engine.json wrapped_dek is not valid hex"));
  auto kek = DataCipher::create(key_file_key);
  if (!kek) return base::fail(kek.error());
  auto plain = storage_open_sealed(*kek, *sealed);
  if (!plain) return base::fail(crypto_detail::storage_error("encryption key does not match this data dir"));
  if (plain->size() != kDataKeyLen) {
    return base::fail(
        crypto_detail::storage_error("engine.json wrapped_dek did not unwrap to a 32-byte data key (corrupt)"));
  }
  return std::move(*plain);
}

base::Result<RotateKeyOutcome> storage_rotate_key(const std::filesystem::path& data_dir, std::string_view current_key,
                                                  std::string_view new_key) {
  std::error_code ec;
  if (!std::filesystem::is_directory(data_dir, ec)) {
    return base::fail(crypto_detail::storage_error(fmt::format("no data dir at `{}`", data_dir.string())));
  }
  auto lock = dir_lock_acquire(data_dir);
  if (!lock) return base::fail(lock.error());
  auto meta = storage_read_engine_meta(data_dir);
  if (!meta) return base::fail(meta.error());
  if (!meta->has_value()) {
    return base::fail(crypto_detail::storage_error(
        "this data dir has no engine.json \xE2\x80\x94 it is not an encrypted dir, so there is no key to rotate"));
  }
  EngineMeta m = std::move(**meta);
  if (!m.encrypted) {
    return base::fail(crypto_detail::storage_error(
        "this data dir is not encrypted; there is no key to rotate (encryption is new-data-dir only)"));
  }
  const bool migrated = !m.wrapped_dek.has_value();
  Bytes data_key;
  if (m.wrapped_dek) {
    auto unwrapped = storage_unwrap_data_key(current_key, *m.wrapped_dek);
    if (!unwrapped) return base::fail(unwrapped.error());
    data_key = std::move(*unwrapped);
  } else {
    data_key = Bytes(current_key);
  }
  auto cipher = DataCipher::create(data_key);
  if (!cipher) return base::fail(cipher.error());
  if (!m.key_check) return base::fail(crypto_detail::storage_error("encrypted data dir is missing its key check"));
  if (auto st = storage_verify_key_check(*cipher, *m.key_check); !st) return base::fail(st.error());
  auto wrapped = storage_wrap_data_key(new_key, data_key);
  if (!wrapped) return base::fail(wrapped.error());
  m.wrapped_dek = std::move(*wrapped);
  if (m.key_version != UINT32_MAX) m.key_version += 1;
  if (auto st = storage_write_engine_meta(data_dir, m); !st) return base::fail(st.error());
  return RotateKeyOutcome{m.key_version, migrated};
}

std::optional<Bytes> hex_decode(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  Bytes out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int hi = crypto_detail::hex_value(text[i]), lo = crypto_detail::hex_value(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi << 4 | lo));
  }
  return out;
}

}  // namespace quorvyn::storage
