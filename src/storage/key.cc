#include "storage/key.h"

#include <array>
#include <cstring>
#include <tuple>

#include <fmt/format.h>

namespace quorvyn::storage {

namespace key_detail {

constexpr std::array<std::string_view, kDataModelCount> kModelNames = {
    "SqlRow",          "Document",  "CacheEntry", "QueryCacheResult", "VectorItem",
    "VectorIndexNode", "GraphNode", "GraphEdge",  "LlmContext",       "SystemRecord",
};

// Length of the well-formed UTF-8 sequence starting at s[i], or the length of
// its maximal invalid subpart negated (at least one byte).
int utf8_sequence_at(std::string_view s, std::size_t i) noexcept {
  auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return 1;
  int len = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k < len; ++k) {
    if (i + k >= s.size()) return -k;
    auto c = static_cast<unsigned char>(s[i + k]);
    unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
    if (c < min || c > max) return -k;
  }
  return len;
}

Bytes encode_parts(std::uint8_t model_byte, bool with_model, std::string_view db, std::string_view ns,
                   std::string_view key) {
  Bytes out;
  out.reserve((with_model ? 3 : 2) + db.size() + ns.size() + key.size());
  if (with_model) out.push_back(static_cast<char>(model_byte));
  out.append(db);
  out.push_back('\0');
  out.append(ns);
  out.push_back('\0');
  out.append(key);
  return out;
}

}  // namespace key_detail

std::string_view data_model_name(DataModel m) noexcept { return key_detail::kModelNames[static_cast<std::size_t>(m)]; }

std::optional<DataModel> data_model_from_name(std::string_view name) noexcept {
  for (std::size_t i = 0; i < key_detail::kModelNames.size(); ++i) {
    if (key_detail::kModelNames[i] == name) return static_cast<DataModel>(i);
  }
  return std::nullopt;
}

base::Result<DataModel> decode_model_byte(std::uint8_t b) {
  if (b < 1 || b > kDataModelCount)
    return base::fail(base::EngineError::storage(fmt::format("unknown model tag {}", b)));
  return static_cast<DataModel>(b - 1);
}

base::Result<StorageKey> StorageKey::make(std::string database, DataModel model, std::string ns, Bytes key) {
  if (auto st = storage_check_key_parts(database, ns); !st) return base::fail(st.error());
  return StorageKey{std::move(database), model, std::move(ns), std::move(key)};
}

std::strong_ordering StorageKey::operator<=>(const StorageKey& o) const {
  return std::tie(model, database, ns, key) <=> std::tie(o.model, o.database, o.ns, o.key);
}

Bytes storage_encode_key(const StorageKey& key) {
  return key_detail::encode_parts(data_model_byte(key.model), true, key.database, key.ns, key.key);
}

Bytes storage_encode_frame_key(const StorageKey& key) {
  return key_detail::encode_parts(0, false, key.database, key.ns, key.key);
}

Bytes storage_encode_namespace_prefix(DataModel model, std::string_view database, std::string_view ns) {
  return key_detail::encode_parts(data_model_byte(model), true, database, ns, {});
}

Bytes storage_encode_database_prefix(DataModel model, std::string_view database) {
  Bytes out;
  out.reserve(2 + database.size());
  out.push_back(static_cast<char>(data_model_byte(model)));
  out.append(database);
  out.push_back('\0');
  return out;
}

base::Result<StorageKey> storage_decode_key(std::string_view encoded) {
  if (encoded.empty()) return base::fail(base::EngineError::storage("empty index key"));
  auto model = decode_model_byte(static_cast<std::uint8_t>(encoded[0]));
  if (!model) return base::fail(model.error());
  std::size_t db_end = encoded.find('\0', 1);
  if (db_end == std::string_view::npos) {
    return base::fail(base::EngineError::storage("malformed key: missing db separator"));
  }
  std::size_t ns_end = encoded.find('\0', db_end + 1);
  if (ns_end == std::string_view::npos) {
    return base::fail(base::EngineError::storage("malformed key: missing ns separator"));
  }
  StorageKey out;
  out.model = *model;
  out.database = storage_utf8_lossy(encoded.substr(1, db_end - 1));
  out.ns = storage_utf8_lossy(encoded.substr(db_end + 1, ns_end - db_end - 1));
  out.key = Bytes(encoded.substr(ns_end + 1));
  return out;
}

base::Result<StorageKey> storage_decode_frame_key(std::uint8_t model_byte, std::string_view frame_key) {
  Bytes encoded;
  encoded.reserve(1 + frame_key.size());
  encoded.push_back(static_cast<char>(model_byte));
  encoded.append(frame_key);
  return storage_decode_key(encoded);
}

base::Status storage_check_key_parts(std::string_view database, std::string_view ns) {
  if (std::memchr(database.data(), 0, database.size()) != nullptr) {
    return base::fail(base::EngineError::storage("invalid storage key: database must not contain a NUL byte (0x00)"));
  }
  if (std::memchr(ns.data(), 0, ns.size()) != nullptr) {
    return base::fail(base::EngineError::storage("invalid storage key: namespace must not contain a NUL byte (0x00)"));
  }
  // A part that is not UTF-8 would decode to different text (U+FFFD) and so to a
  // different key; refusing it here keeps every stored key reachable.
  if (!storage_is_valid_utf8(database)) {
    return base::fail(base::EngineError::storage("invalid storage key: database is not valid UTF-8"));
  }
  if (!storage_is_valid_utf8(ns)) {
    return base::fail(base::EngineError::storage("invalid storage key: namespace is not valid UTF-8"));
  }
  return {};
}

bool storage_is_valid_utf8(std::string_view s) noexcept {
  std::size_t i = 0;
  while (i < s.size()) {
    int n = key_detail::utf8_sequence_at(s, i);
    if (n < 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

std::string storage_utf8_lossy(std::string_view s) {
  if (storage_is_valid_utf8(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  std::size_t i = 0;
  while (i < s.size()) {
    int n = key_detail::utf8_sequence_at(s, i);
    if (n > 0) {
      out.append(s.substr(i, static_cast<std::size_t>(n)));
      i += static_cast<std::size_t>(n);
    } else {
      out.append("\xEF\xBF\xBD");
      i += static_cast<std::size_t>(-n);
    }
  }
  return out;
}

}  // namespace quorvyn::storage
