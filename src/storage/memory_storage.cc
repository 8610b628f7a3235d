#include "storage/memory_storage.h"

#include "platform/clock.h"
#include "storage/pin_table.h"

namespace quorvyn::storage {

namespace {

bool memory_storage_has_prefix(std::string_view key, std::string_view prefix) {
  return key.substr(0, prefix.size()) == prefix;
}

}  // namespace

MemoryStorage::MemoryStorage(MemoryStorageOptions options)
    : options_(std::move(options)), pins_(std::make_shared<PinTable>()) {}

std::uint64_t MemoryStorage::now_ms() const { return options_.clock ? options_.clock() : platform::wall_clock_ms(); }

std::size_t MemoryStorage::size() const {
  std::lock_guard lock(mu_);
  return entries_.size();
}

base::Status MemoryStorage::put(StorageKey key, StorageValue value) {
  if (auto s = storage_check_key_parts(key.database, key.ns); !s) return s;
  Bytes encoded = storage_encode_key(key);
  std::lock_guard lock(mu_);
  PinWriteScope pins(*pins_);
  if (auto s = pins.check(encoded); !s) return s;
  entries_.insert_or_assign(std::move(encoded), std::move(value));
  return {};
}

base::Result<std::optional<StorageValue>> MemoryStorage::get(const StorageKey& key) {
  if (auto s = storage_check_key_parts(key.database, key.ns); !s) return base::fail(s.error());
  Bytes encoded = storage_encode_key(key);
  std::uint64_t now = now_ms();
  std::lock_guard lock(mu_);
  auto it = entries_.find(encoded);
  if (it == entries_.end() || storage_is_expired(it->second.expires_at_ms, now)) return std::nullopt;
  return it->second;
}

base::Status MemoryStorage::delete_key(const StorageKey& key) {
  if (auto s = storage_check_key_parts(key.database, key.ns); !s) return s;
  Bytes encoded = storage_encode_key(key);
  std::lock_guard lock(mu_);
  PinWriteScope pins(*pins_);
  if (auto s = pins.check(encoded); !s) return s;
  entries_.erase(encoded);
  return {};
}

base::Result<KeyValueList> MemoryStorage::scan_prefix(std::string_view prefix) {
  std::uint64_t now = now_ms();
  std::vector<std::pair<Bytes, StorageValue>> found;
  {
    std::lock_guard lock(mu_);
    for (auto it = entries_.lower_bound(prefix); it != entries_.end(); ++it) {
      if (!memory_storage_has_prefix(it->first, prefix)) break;
      if (storage_is_expired(it->second.expires_at_ms, now)) continue;
      found.emplace_back(it->first, it->second);
    }
  }
  KeyValueList out;
  out.reserve(found.size());
  for (auto& [encoded, value] : found) {
    auto key = storage_decode_key(encoded);
    if (!key) return base::fail(key.error());
    out.emplace_back(std::move(*key), std::move(value));
  }
  return out;
}

std::optional<base::Result<ExpiredKeys>> MemoryStorage::list_expired(std::string_view prefix,
                                                                     const std::optional<Bytes>& after,
                                                                     std::uint64_t limit) {
  limit = std::max<std::uint64_t>(limit, 1);
  std::uint64_t now = now_ms();
  std::vector<Bytes> expired;
  std::optional<Bytes> cursor;
  {
    std::lock_guard lock(mu_);
    auto it = after ? entries_.upper_bound(*after) : entries_.lower_bound(prefix);
    std::uint64_t examined = 0;
    for (; it != entries_.end() && examined < limit; ++it) {
      if (!memory_storage_has_prefix(it->first, prefix)) break;
      ++examined;
      if (storage_is_expired(it->second.expires_at_ms, now)) expired.push_back(it->first);
      if (examined == limit) cursor = it->first;
    }
  }
  ExpiredKeys out;
  out.next_after = std::move(cursor);
  for (const auto& encoded : expired) {
    auto key = storage_decode_key(encoded);
    if (!key) return base::Result<ExpiredKeys>(base::fail(key.error()));
    out.keys.push_back(std::move(*key));
  }
  return base::Result<ExpiredKeys>(std::move(out));
}

base::Status MemoryStorage::commit_batch(std::vector<BatchOp> ops) {
  for (const auto& op : ops) {
    if (auto s = storage_check_key_parts(op.key().database, op.key().ns); !s) return s;
  }
  std::vector<Bytes> keys;
  keys.reserve(ops.size());
  for (const auto& op : ops) keys.push_back(storage_encode_key(op.key()));
  std::lock_guard lock(mu_);
  PinWriteScope pins(*pins_);
  for (const auto& k : keys) {
    if (auto s = pins.check(k); !s) return s;
  }
  for (std::size_t i = 0; i < ops.size(); ++i) {
    auto& op = ops[i];
    Bytes& encoded = keys[i];
    if (auto* put = std::get_if<BatchOp::Put>(&op.op)) {
      entries_.insert_or_assign(std::move(encoded), std::move(put->value));
    } else {
      entries_.erase(encoded);
    }
  }
  return {};
}

base::Result<NamespaceScanPage> MemoryStorage::scan_namespace(DataModel model, std::string_view database,
                                                              std::string_view ns,
                                                              const NamespaceScanOptions& options) {
  if (auto s = storage_check_key_parts(database, ns); !s) return base::fail(s.error());
  Bytes prefix = storage_encode_namespace_prefix(model, database, ns) + options.prefix;
  std::uint64_t page = namespace_page_size(options);
  std::uint64_t now = now_ms();
  NamespaceScanPage out;
  const Bytes* last = nullptr;
  std::lock_guard lock(mu_);
  auto it = entries_.lower_bound(prefix);
  if (options.after && *options.after >= prefix) it = entries_.upper_bound(*options.after);
  for (; it != entries_.end(); ++it) {
    if (!memory_storage_has_prefix(it->first, prefix)) break;
    if (storage_is_expired(it->second.expires_at_ms, now)) continue;
    if (out.items.size() == page) {
      out.next_after = *last;
      break;
    }
    auto key = storage_decode_key(it->first);
    if (!key) return base::fail(key.error());
    out.items.emplace_back(std::move(*key), it->second);
    last = &it->first;
  }
  return out;
}

}  // namespace quorvyn::storage
