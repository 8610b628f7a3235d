#include "storage/compression.h"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "platform/fs.h"
#include "storage/manifest_json.h"

namespace quorvyn::storage {

namespace compression_detail {

constexpr std::size_t kHashSlots = 16384;
constexpr std::uint32_t kNoPosition = 0xFFFFFFFFu;
constexpr std::size_t kMaxDistance = 65536;
constexpr std::size_t kMinMatch = 4;
constexpr std::size_t kMaxMatch = 131;
constexpr std::size_t kMaxLiteralRun = 128;
// Every item consumes at least two input bytes and yields at most 131 bytes.
constexpr std::uint64_t kMaxExpansionPerByte = 66;

base::EngineError damaged() { return base::EngineError::storage("a compressed value is damaged"); }

void append_varint(Bytes& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>((v & 0x7F) | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

void emit_literals(Bytes& out, std::string_view data, std::size_t from, std::size_t to) {
  while (from < to) {
    std::size_t run = std::min(kMaxLiteralRun, to - from);
    out.push_back(static_cast<char>(run - 1));
    out.append(data.substr(from, run));
    from += run;
  }
}

std::uint32_t load_u32(std::string_view d, std::size_t p) {
  const auto* u = reinterpret_cast<const unsigned char*>(d.data() + p);
  return static_cast<std::uint32_t>(u[0]) | static_cast<std::uint32_t>(u[1]) << 8 |
         static_cast<std::uint32_t>(u[2]) << 16 | static_cast<std::uint32_t>(u[3]) << 24;
}

bool has_tag(std::string_view payload) {
  return payload.size() >= 4 && (payload.starts_with(kCompressedTag) || payload.starts_with(kEscapeTag));
}

base::EngineError mode_error(std::string_view what) {
  return base::EngineError::storage(fmt::format("compression.json: {}", what));
}

}  // namespace compression_detail

std::optional<std::uint64_t> read_varint(std::string_view data, std::size_t& pos) {
  std::uint64_t v = 0;
  for (int i = 0; i < 9; ++i) {
    if (pos >= data.size()) return std::nullopt;
    auto b = static_cast<std::uint8_t>(data[pos++]);
    v |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) return v;
  }
  return std::nullopt;
}

Bytes compress_value(std::string_view data) {
  using namespace compression_detail;
  const std::size_t n = data.size();
  Bytes out;
  out.reserve(n / 2 + 16);
  out.append(kCompressedTag);
  out.push_back(1);
  append_varint(out, n);
  std::vector<std::uint32_t> table(kHashSlots, kNoPosition);
  std::size_t s = 0, p = 0;
  while (p + kMinMatch <= n) {
    const std::uint32_t word = load_u32(data, p);
    const std::uint32_t h = (word * 0x9E3779B1u) >> 18;
    const std::uint32_t candidate = table[h];
    table[h] = static_cast<std::uint32_t>(p);
    if (candidate == kNoPosition || p - candidate > kMaxDistance || load_u32(data, candidate) != word) {
      ++p;
      continue;
    }
    const std::size_t limit = std::min(kMaxMatch, n - p);
    std::size_t len = kMinMatch;
    while (len < limit && data[candidate + len] == data[p + len]) ++len;
    emit_literals(out, data, s, p);
    out.push_back(static_cast<char>(0x80 + (len - kMinMatch)));
    append_varint(out, p - candidate);
    p += len;
    s = p;
  }
  emit_literals(out, data, s, n);
  return out;
}

base::Result<Bytes> decompress_value(std::string_view payload) {
  using namespace compression_detail;
  if (payload.size() <= 4 || !payload.starts_with(kCompressedTag) || payload[4] != 1) return base::fail(damaged());
  std::size_t pos = 5;
  auto declared = read_varint(payload, pos);
  if (!declared) return base::fail(damaged());
  // A length the remaining items cannot produce is a lie; refuse it before
  // reserving anything.
  const std::uint64_t remaining = payload.size() - pos;
  if (*declared > remaining * kMaxExpansionPerByte) return base::fail(damaged());
  Bytes out;
  out.reserve(static_cast<std::size_t>(*declared));
  while (pos < payload.size()) {
    const auto c = static_cast<std::uint8_t>(payload[pos++]);
    if (c < 0x80) {
      const std::size_t run = static_cast<std::size_t>(c) + 1;
      if (payload.size() - pos < run || out.size() + run > *declared) return base::fail(damaged());
      out.append(payload.substr(pos, run));
      pos += run;
      continue;
    }
    auto distance = read_varint(payload, pos);
    const std::size_t len = (c & 0x7F) + kMinMatch;
    if (!distance || *distance == 0 || *distance > out.size() || out.size() + len > *declared) {
      return base::fail(damaged());
    }
    std::size_t from = out.size() - static_cast<std::size_t>(*distance);
    for (std::size_t k = 0; k < len; ++k) out.push_back(out[from + k]);
  }
  if (out.size() != *declared) return base::fail(damaged());
  return out;
}

StorageValue storage_compress_for_write(std::uint64_t min_bytes, bool enabled, StorageValue value) {
  const std::size_t n = value.payload.size();
  if (enabled && n >= min_bytes) {
    Bytes compressed = compress_value(value.payload);
    if (9 * static_cast<std::uint64_t>(n) >= 10 * static_cast<std::uint64_t>(compressed.size())) {
      value.payload = std::move(compressed);
      return value;
    }
  }
  if (compression_detail::has_tag(value.payload)) {
    Bytes escaped;
    escaped.reserve(4 + n);
    escaped.append(kEscapeTag);
    escaped.append(value.payload);
    value.payload = std::move(escaped);
  }
  return value;
}

base::Result<StorageValue> storage_restore_after_read(StorageValue value) {
  if (value.payload.size() >= 4 && value.payload.starts_with(kCompressedTag)) {
    auto plain = decompress_value(value.payload);
    if (!plain) return base::fail(plain.error());
    value.payload = std::move(*plain);
  } else if (value.payload.size() >= 4 && value.payload.starts_with(kEscapeTag)) {
    value.payload.erase(0, 4);
  }
  return value;
}

base::Status storage_restore_entries(KeyValueList& entries) {
  for (auto& [key, value] : entries) {
    auto restored = storage_restore_after_read(std::move(value));
    if (!restored) {
      entries.clear();
      return base::fail(restored.error());
    }
    value = std::move(*restored);
  }
  return {};
}

std::string storage_compression_mode_to_json(const CompressionMode& mode) {
  nlohmann::ordered_json j;
  j["enabled"] = mode.enabled;
  j["min_bytes"] = mode.min_bytes;
  return j.dump(2);
}

base::Result<std::optional<CompressionMode>> storage_read_compression_mode(const std::filesystem::path& data_dir) {
  auto text = platform::read_file(data_dir / kCompressionFileName);
  if (!text) {
    if (text.error().io_code() == std::errc::no_such_file_or_directory) return std::optional<CompressionMode>();
    return base::fail(compression_detail::mode_error(text.error().message()));
  }
  auto parsed = storage_json_parse_strict(*text);
  if (!parsed) return base::fail(compression_detail::mode_error(parsed.error()));
  auto fields = storage_json_record_fields(*parsed, {"enabled", "min_bytes"}, 1, "struct CompressionMode");
  if (!fields) return base::fail(compression_detail::mode_error(fields.error()));
  if (!(*fields)[0]) return base::fail(compression_detail::mode_error("missing field `enabled`"));
  CompressionMode mode;
  auto enabled = storage_json_bool(*(*fields)[0]);
  if (!enabled) return base::fail(compression_detail::mode_error(enabled.error()));
  mode.enabled = *enabled;
  if ((*fields)[1]) {
    auto min_bytes = storage_json_u64(*(*fields)[1], UINT64_MAX, "u64");
    if (!min_bytes) return base::fail(compression_detail::mode_error(min_bytes.error()));
    mode.min_bytes = *min_bytes;
  }
  return std::optional<CompressionMode>(mode);
}

base::Status storage_write_compression_mode(const std::filesystem::path& data_dir, std::uint64_t min_bytes,
                                            bool enabled) {
  std::string text;
  try {
    text = storage_compression_mode_to_json(CompressionMode{enabled, min_bytes});
  } catch (const std::exception& e) {
    return base::fail(base::EngineError::serde(e.what()));
  }
  auto st = platform::write_file_atomic(data_dir / kCompressionFileName, text);
  if (!st) return base::fail(base::EngineError::storage(st.error().message()));
  return {};
}

base::Status storage_enable_compression(const std::filesystem::path& data_dir, Storage& inner, std::uint64_t min_bytes,
                                        bool enabled) {
  auto current = storage_read_compression_mode(data_dir);
  if (!current) return base::fail(current.error());
  if (!current->has_value()) {
    std::uint64_t tagged = 0;
    std::optional<StorageKey> first;
    for (int m = 0; m < kDataModelCount; ++m) {
      auto entries = inner.scan_prefix(Bytes(1, static_cast<char>(data_model_byte(static_cast<DataModel>(m)))));
      if (!entries) return base::fail(entries.error());
      for (const auto& [key, value] : *entries) {
        if (!compression_detail::has_tag(value.payload)) continue;
        if (!first) first = key;
        ++tagged;
      }
    }
    if (tagged > 0) {
      return base::fail(base::EngineError::storage(fmt::format(
          "cannot turn on value compression: {} stored value(s) begin with the bytes 00 51 56 5A or 00 51 56 55, "
          "which the compression layer reads as its own tags, so they would read back changed (first: database `{}`, "
          "namespace `{}`, {}); rewrite or delete them, then try again",
          tagged, first->database, first->ns, data_model_name(first->model))));
    }
  }
  return storage_write_compression_mode(data_dir, min_bytes, enabled);
}

base::Status CompressingStorage::put(StorageKey key, StorageValue value) {
  return inner_->put(std::move(key), storage_compress_for_write(mode_.min_bytes, mode_.enabled, std::move(value)));
}

base::Result<std::optional<StorageValue>> CompressingStorage::get(const StorageKey& key) {
  auto found = inner_->get(key);
  if (!found || !found->has_value()) return found;
  auto restored = storage_restore_after_read(std::move(**found));
  if (!restored) return base::fail(restored.error());
  return std::optional<StorageValue>(std::move(*restored));
}

base::Result<KeyValueList> CompressingStorage::scan_prefix(std::string_view prefix) {
  auto entries = inner_->scan_prefix(prefix);
  if (!entries) return entries;
  if (auto st = storage_restore_entries(*entries); !st) return base::fail(st.error());
  return entries;
}

base::Status CompressingStorage::commit_batch(std::vector<BatchOp> ops) {
  for (auto& op : ops) {
    if (auto* put = std::get_if<BatchOp::Put>(&op.op)) {
      put->value = storage_compress_for_write(mode_.min_bytes, mode_.enabled, std::move(put->value));
    }
  }
  return inner_->commit_batch(std::move(ops));
}

base::Result<std::optional<StorageValue>> CompressingStorage::get_entry(const StorageKey& key) {
  auto found = inner_->get_entry(key);
  if (!found || !found->has_value()) return found;
  auto restored = storage_restore_after_read(std::move(**found));
  if (!restored) return base::fail(restored.error());
  return std::optional<StorageValue>(std::move(*restored));
}

base::Result<NamespaceScanPage> CompressingStorage::scan_namespace(DataModel model, std::string_view database,
                                                                   std::string_view ns,
                                                                   const NamespaceScanOptions& options) {
  auto page = inner_->scan_namespace(model, database, ns, options);
  if (!page) return page;
  if (auto st = storage_restore_entries(page->items); !st) return base::fail(st.error());
  return page;
}

}  // namespace quorvyn::storage
