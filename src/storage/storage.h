// The key/value store every module writes through.
//
// Implementations (the durable append-log engine, an MVCC transaction, the value
// compression layer, the in-memory store of tests) are held as
// std::shared_ptr<Storage> and called from many threads at once.
//
// Contract shared by every implementation:
// - An entry whose expires_at_ms is present and <= now (wall clock, ms) is absent:
//   get, get_entry, scan_prefix and scan_namespace never return it. It stays
//   stored until overwritten, deleted or compacted away.
// - Every ordering is the unsigned byte order of encoded keys (storage_encode_key).
// - A corrupt stored record is an error, never a missing key.
// - commit_batch applies all ops or none. commit_batch_is_durable_and_atomic says
//   whether that boundary is also durable; two-phase commit, raft snapshot
//   installation and key-codec migrations refuse stores that answer false.
// - list_expired may be unsupported (absent result); callers then leave expired
//   keys to compaction.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/error.h"
#include "storage/key.h"

namespace quorvyn::storage {

class PinTable;

// One element of an atomic batch.
struct BatchOp {
  struct Put {
    StorageKey key;
    StorageValue value;
  };
  struct Delete {
    StorageKey key;
  };
  std::variant<Put, Delete> op;

  static BatchOp put(StorageKey key, StorageValue value) { return BatchOp{Put{std::move(key), std::move(value)}}; }
  static BatchOp remove(StorageKey key) { return BatchOp{Delete{std::move(key)}}; }

  bool is_put() const noexcept { return std::holds_alternative<Put>(op); }
  const StorageKey& key() const noexcept { return is_put() ? std::get<Put>(op).key : std::get<Delete>(op).key; }
};

// Where one stored record lives: the value of the engine's resident index.
struct IndexEntry {
  static constexpr std::uint32_t kSingleRecord = 0xFFFFFFFFu;

  std::optional<std::uint64_t> expires_at_ms;
  std::uint64_t segment = 0;
  std::uint64_t offset = 0;  // first byte of the frame in its segment
  std::uint64_t version = 0;
  std::uint32_t frame_len = 0;
  std::uint32_t value_len = 0;           // stored payload length (sealed length when encrypted)
  std::uint32_t member = kSingleRecord;  // position in a batch frame
  std::uint32_t member_offset = 0;       // version-2 batch member: marker offset within the frame
  std::uint32_t member_len = 0;          // version-2 batch member: marker through checksum

  bool operator==(const IndexEntry&) const = default;
};

struct NamespaceScanOptions {
  Bytes prefix;                // appended to the namespace's encoded prefix
  std::optional<Bytes> after;  // full encoded key; the scan resumes after it (exclusive)
  std::uint64_t limit = 0;     // page size; 0 means 1000
};

// Which index answered a namespace scan.
enum class ScanSource : std::uint8_t {
  ResidentIndex = 0,
  PagedIndex = 1,
  PartitionFiles = 2,
};

struct NamespaceScanPage {
  std::vector<std::pair<StorageKey, StorageValue>> items;  // encoded-key order
  std::optional<Bytes> next_after;  // pass as `after` for the next page; present only when more may follow
  ScanSource source = ScanSource::ResidentIndex;
};

inline constexpr std::uint64_t kDefaultNamespacePageSize = 1000;

// The page size a scan option asks for (0 means 1000).
inline std::uint64_t namespace_page_size(const NamespaceScanOptions& o) noexcept {
  return o.limit == 0 ? kDefaultNamespacePageSize : o.limit;
}

// Expired-key listing: keys plus the cursor to resume after (absent when done).
struct ExpiredKeys {
  std::vector<StorageKey> keys;
  std::optional<Bytes> next_after;
};

using KeyValueList = std::vector<std::pair<StorageKey, StorageValue>>;

// The twelve operations, in their fixed order.
class Storage {
 public:
  virtual ~Storage() = default;

  virtual base::Status put(StorageKey key, StorageValue value) = 0;
  virtual base::Result<std::optional<StorageValue>> get(const StorageKey& key) = 0;
  // `delete` is a C++ keyword; this is the interface's delete operation.
  virtual base::Status delete_key(const StorageKey& key) = 0;
  // Every live entry whose encoded key starts with `prefix`, in key order.
  virtual base::Result<KeyValueList> scan_prefix(std::string_view prefix) = 0;
  // Examines at most max(1, limit) keys under `prefix` (after `after` when given)
  // and returns the expired ones; absent when the store cannot enumerate them.
  virtual std::optional<base::Result<ExpiredKeys>> list_expired(std::string_view prefix,
                                                                const std::optional<Bytes>& after,
                                                                std::uint64_t limit) = 0;
  virtual base::Status flush() = 0;
  virtual base::Status close() = 0;
  virtual base::Status commit_batch(std::vector<BatchOp> ops) = 0;
  virtual bool commit_batch_is_durable_and_atomic() const = 0;
  // The key pin table of two-phase commit, or none for stores that have none.
  virtual std::shared_ptr<PinTable> pinned_keys() const = 0;
  // Point read through the engine's paged and cached read path.
  virtual base::Result<std::optional<StorageValue>> get_entry(const StorageKey& key) = 0;
  virtual base::Result<NamespaceScanPage> scan_namespace(DataModel model, std::string_view database,
                                                         std::string_view ns, const NamespaceScanOptions& options) = 0;
};

// True when an entry with this expiry is absent at `now_ms`.
inline bool storage_is_expired(const std::optional<std::uint64_t>& expires_at_ms, std::uint64_t now_ms) noexcept {
  return expires_at_ms.has_value() && now_ms >= *expires_at_ms;
}

}  // namespace quorvyn::storage
