// Encryption at rest. In an encrypted data directory the value of every OP_PUT
// record is sealed with AES-256-GCM under a random 32-byte data key:
//   sealed = nonce (12 random bytes) | ciphertext | tag (16 bytes)   (no associated data)
// The data key is kept in engine.json wrapped (sealed the same way) under the
// operator's key-file key, next to `key_check`, the sealing of a fixed constant
// under the data key that proves at open that the right key was given. Rotating
// the key-file key re-wraps the data key and rewrites nothing else.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "storage/key.h"

namespace quorvyn::storage {

inline constexpr std::size_t kDataKeyLen = 32;
inline constexpr std::size_t kSealNonceLen = 12;
inline constexpr std::size_t kSealTagLen = 16;
inline constexpr std::size_t kSealOverhead = kSealNonceLen + kSealTagLen;
// The fixed text sealed into key_check (33 bytes, the same in every build).
inline constexpr std::string_view kKeyCheckConstant = "QuorvynDB data-dir key check v001";

// An AES-256-GCM key. Immutable after creation; sealing and opening are safe
// from any number of threads (each call draws its own nonce and context).
class DataCipher {
 public:
  // `key` must be exactly 32 bytes (EngineError::Storage otherwise).
  static base::Result<DataCipher> create(std::string_view key);
  std::string_view key() const noexcept { return {reinterpret_cast<const char*>(key_.data()), key_.size()}; }

 private:
  std::array<unsigned char, kDataKeyLen> key_{};
};

// Errors: "CSPRNG nonce generation failed: {}", "value encryption failed".
base::Result<Bytes> storage_seal(const DataCipher& cipher, std::string_view plaintext);
// Errors: "encrypted value is shorter than the nonce (corrupt)",
// "value decryption failed (wrong encryption key or tampered data)".
base::Result<Bytes> storage_open_sealed(const DataCipher& cipher, std::string_view sealed);

// 32 random bytes; error "CSPRNG data key generation failed: {}".
base::Result<Bytes> storage_generate_data_key();

// key_check: lower-case hex of the sealed constant (a different text each time).
base::Result<std::string> storage_seal_key_check(const DataCipher& data_cipher);
// Errors: "engine.json key_check is not valid hex", the opening error unchanged,
// "encryption key does not match this data dir".
base::Status storage_verify_key_check(const DataCipher& data_cipher, std::string_view key_check);

// wrapped_dek: lower-case hex of the data key sealed under the key-file key.
base::Result<std::string> storage_wrap_data_key(std::string_view key_file_key, std::string_view data_key);
// Errors: "engine.json wrapped_dek is not valid hex", "encryption key does not match
// this data dir", "engine.json wrapped_dek did not unwrap to a 32-byte data key (corrupt)".
base::Result<Bytes> storage_unwrap_data_key(std::string_view key_file_key, std::string_view wrapped_dek);

struct RotateKeyOutcome {
  std::uint32_t key_version = 0;
  bool migrated = false;  // the directory had no wrapped_dek before this rotation
};

// Re-wraps the data key of an encrypted data directory under `new_key` (holding
// the data-directory lock) and bumps key_version; no segment is rewritten.
base::Result<RotateKeyOutcome> storage_rotate_key(const std::filesystem::path& data_dir, std::string_view current_key,
                                                  std::string_view new_key);

// Pairs of 0-9, a-f, A-F; nothing on an odd length or any other character.
std::optional<Bytes> hex_decode(std::string_view text);

}  // namespace quorvyn::storage
