// Stored keys and values, the data-model numbering, and the byte encoding of
// keys that every index of the engine is ordered by.
//
// Encoded key:      [model + 1] database 0x00 namespace 0x00 key
// Frame key:        database 0x00 namespace 0x00 key   (what a frame record stores)
// Namespace prefix: [model + 1] database 0x00 namespace 0x00
// Database prefix:  [model + 1] database 0x00
//
// Byte strings are held in std::string; std::string compares as unsigned bytes,
// so comparing encoded keys as strings is the index order (a proper prefix sorts
// before its extensions). Database and namespace must be valid UTF-8 without a
// NUL byte; `storage_check_key_parts` is the check the engine runs on every
// access, `StorageKey::make` runs it when a key is built. Encoding never checks.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace quorvyn::storage {

using base::Result;
using base::Status;

// Owned byte string (keys, payloads, frames). Compares as unsigned bytes.
using Bytes = std::string;

// Which module family owns an entry. The stored byte is the value plus one, so no
// encoded key begins with 0x00.
enum class DataModel : std::uint8_t {
  SqlRow = 0,
  Document = 1,
  CacheEntry = 2,
  QueryCacheResult = 3,
  VectorItem = 4,
  VectorIndexNode = 5,
  GraphNode = 6,
  GraphEdge = 7,
  LlmContext = 8,
  SystemRecord = 9,
};

inline constexpr int kDataModelCount = 10;

// The model byte stored in encoded keys, prefixes and frame records (1..=10).
constexpr std::uint8_t data_model_byte(DataModel m) noexcept { return static_cast<std::uint8_t>(m) + 1; }

// The variant name ("SqlRow", ...), as a model is written in JSON records.
std::string_view data_model_name(DataModel m) noexcept;
std::optional<DataModel> data_model_from_name(std::string_view name) noexcept;

// Stored byte -> model; a byte outside 1..=10 is "unknown model tag {b}".
base::Result<DataModel> decode_model_byte(std::uint8_t b);

struct StorageKey {
  std::string database;  // UTF-8, may be empty, no NUL
  DataModel model = DataModel::SqlRow;
  std::string ns;  // the namespace (table, collection, graph ...): UTF-8, may be empty, no NUL
  Bytes key;       // the module's own key: any bytes, NUL included

  // Builds a key after `storage_check_key_parts`, so that every key that exists
  // can be encoded and decoded back to itself.
  static base::Result<StorageKey> make(std::string database, DataModel model, std::string ns, Bytes key);

  bool operator==(const StorageKey&) const = default;
  // Encoded-key order: model, then database, namespace and key as bytes. Equals the
  // byte order of `storage_encode_key` for keys whose parts hold no NUL byte.
  std::strong_ordering operator<=>(const StorageKey& o) const;
};

struct StorageValue {
  Bytes payload;
  std::uint64_t version = 0;
  std::optional<std::uint64_t> expires_at_ms;  // absent: never expires

  bool operator==(const StorageValue&) const = default;
};

// Encoders reserve the exact output length; they never fail and check nothing.
Bytes storage_encode_key(const StorageKey& key);
Bytes storage_encode_frame_key(const StorageKey& key);
Bytes storage_encode_namespace_prefix(DataModel model, std::string_view database, std::string_view ns);
Bytes storage_encode_database_prefix(DataModel model, std::string_view database);

// Inverse of storage_encode_key. Invalid UTF-8 in database or namespace is
// replaced by U+FFFD. Errors (EngineError::Storage): "empty index key",
// "unknown model tag {}", "malformed key: missing db separator",
// "malformed key: missing ns separator".
base::Result<StorageKey> storage_decode_key(std::string_view encoded);

// Model byte + frame key (as a frame record carries them) -> StorageKey.
base::Result<StorageKey> storage_decode_frame_key(std::uint8_t model_byte, std::string_view frame_key);

// Refuses a NUL byte ("invalid storage key: database must not contain a NUL byte
// (0x00)", then the same for namespace) and text that is not valid UTF-8
// ("invalid storage key: database is not valid UTF-8", likewise namespace); the
// database is checked first. The key part is exempt.
base::Status storage_check_key_parts(std::string_view database, std::string_view ns);

// UTF-8 helpers shared by the storage code.
bool storage_is_valid_utf8(std::string_view s) noexcept;
// Replaces every invalid sequence (each maximal invalid subpart) with U+FFFD.
std::string storage_utf8_lossy(std::string_view s);

}  // namespace quorvyn::storage
