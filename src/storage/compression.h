// Value compression: a Storage layer in front of the engine that compresses
// payloads on the way in (when that saves at least 10 %) and restores them on
// the way out. Whether the layer is installed, and whether it compresses new
// writes, is recorded per data directory in `compression.json`:
//   {
//     "enabled": true,
//     "min_bytes": 256
//   }
//
// Stored payload tags (first four bytes):
//   00 'Q' 'V' 'Z'  compressed: version 1, LEB128 length, then items
//   00 'Q' 'V' 'U'  escape: the rest is the plain payload
//   anything else   the plain payload itself
// Items: control byte 0x00-0x7F = literal run of c+1 bytes; 0x80-0xFF = match of
// (c & 0x7F) + 4 bytes at a LEB128 distance back in the output (may overlap).
//
// Turning compression on for a store that ran without the layer: a plain payload
// stored earlier that happens to begin with a tag would be misread once the layer
// is there, so `storage_enable_compression` refuses to write the first
// compression.json while any such payload is stored.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "base/error.h"
#include "storage/storage.h"

namespace quorvyn::storage {

inline constexpr std::string_view kCompressionFileName = "compression.json";
inline constexpr std::uint64_t kDefaultCompressionMinBytes = 256;
inline constexpr std::string_view kCompressedTag{"\0QVZ", 4};
inline constexpr std::string_view kEscapeTag{"\0QVU", 4};

struct CompressionMode {
  bool enabled = false;  // compress new writes; false = restore only ("reading only")
  std::uint64_t min_bytes = kDefaultCompressionMinBytes;
  bool operator==(const CompressionMode&) const = default;
};

// Nothing when compression.json does not exist; EngineError::Storage
// "compression.json: {}" when it cannot be read or parsed.
base::Result<std::optional<CompressionMode>> storage_read_compression_mode(const std::filesystem::path& data_dir);
// Replaces compression.json durably (temporary file, flush, rename).
base::Status storage_write_compression_mode(const std::filesystem::path& data_dir, std::uint64_t min_bytes,
                                            bool enabled);
// The file's text.
std::string storage_compression_mode_to_json(const CompressionMode& mode);

// Writes the mode after making sure the change cannot misread stored data: when
// compression.json does not exist yet, every live entry of `inner` (the engine,
// without the layer) is checked, and a payload that begins with a tag refuses the
// change ("cannot turn on value compression: ..."). Use this from commands that
// switch compression; the engine directory must not be written meanwhile.
base::Status storage_enable_compression(const std::filesystem::path& data_dir, Storage& inner, std::uint64_t min_bytes,
                                        bool enabled);

// The compressed payload (tag, version, length, items). Never fails.
Bytes compress_value(std::string_view data);
// Errors: "a compressed value is damaged". Reserves no more than the input can
// expand to, whatever length it declares.
base::Result<Bytes> decompress_value(std::string_view payload);
// LEB128, at most 9 bytes; nothing when the input ends or a ninth byte continues.
std::optional<std::uint64_t> read_varint(std::string_view data, std::size_t& pos);

StorageValue storage_compress_for_write(std::uint64_t min_bytes, bool enabled, StorageValue value);
base::Result<StorageValue> storage_restore_after_read(StorageValue value);
base::Status storage_restore_entries(KeyValueList& entries);

// The layer. Everything not listed forwards unchanged.
class CompressingStorage final : public Storage {
 public:
  CompressingStorage(std::shared_ptr<Storage> inner, CompressionMode mode) : inner_(std::move(inner)), mode_(mode) {}

  const std::shared_ptr<Storage>& inner() const noexcept { return inner_; }
  const CompressionMode& mode() const noexcept { return mode_; }

  base::Status put(StorageKey key, StorageValue value) override;
  base::Result<std::optional<StorageValue>> get(const StorageKey& key) override;
  base::Status delete_key(const StorageKey& key) override { return inner_->delete_key(key); }
  base::Result<KeyValueList> scan_prefix(std::string_view prefix) override;
  std::optional<base::Result<ExpiredKeys>> list_expired(std::string_view prefix, const std::optional<Bytes>& after,
                                                        std::uint64_t limit) override {
    return inner_->list_expired(prefix, after, limit);
  }
  base::Status flush() override { return inner_->flush(); }
  base::Status close() override { return inner_->close(); }
  base::Status commit_batch(std::vector<BatchOp> ops) override;
  bool commit_batch_is_durable_and_atomic() const override { return inner_->commit_batch_is_durable_and_atomic(); }
  std::shared_ptr<PinTable> pinned_keys() const override { return inner_->pinned_keys(); }
  base::Result<std::optional<StorageValue>> get_entry(const StorageKey& key) override;
  base::Result<NamespaceScanPage> scan_namespace(DataModel model, std::string_view database, std::string_view ns,
                                                 const NamespaceScanOptions& options) override;

 private:
  std::shared_ptr<Storage> inner_;
  CompressionMode mode_;
};

}  // namespace quorvyn::storage
