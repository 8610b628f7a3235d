#include "storage/mvcc_txn.h"

#include <algorithm>

namespace quorvyn::storage {

namespace mvcc_txn_detail {

base::EngineError ended_error() { return base::EngineError::storage("transaction has already ended"); }

bool live_at(const std::optional<StorageValue>& value, std::uint64_t now) {
  return value.has_value() && !storage_is_expired(value->expires_at_ms, now);
}

}  // namespace mvcc_txn_detail

std::shared_ptr<MvccTxn> storage_mvcc_begin(const std::shared_ptr<MvccStore>& store) {
  std::uint64_t snapshot = store->begin_snapshot();
  return std::make_shared<MvccTxn>(store, snapshot);
}

MvccTxn::MvccTxn(std::shared_ptr<MvccStore> store, std::uint64_t snapshot)
    : store_(std::move(store)), snapshot_(snapshot) {}

MvccTxn::~MvccTxn() { release(); }

void MvccTxn::release() {
  std::lock_guard life(life_mu_);
  if (released_) return;
  released_ = true;
  store_->end_snapshot(snapshot_.load());
}

base::Status MvccTxn::check_open() const {
  if (ended_.load()) return base::fail(mvcc_txn_detail::ended_error());
  return {};
}

base::Status MvccTxn::buffer(StorageKey key, std::optional<StorageValue> value) {
  if (auto open = check_open(); !open) return open;
  Bytes encoded = storage_encode_key(key);
  std::lock_guard lock(writes_mu_);
  writes_.insert_or_assign(std::move(encoded), BufferedWrite{std::move(value), std::move(key)});
  return {};
}

base::Status MvccTxn::put(StorageKey key, StorageValue value) { return buffer(std::move(key), std::move(value)); }

base::Status MvccTxn::delete_key(const StorageKey& key) { return buffer(key, std::nullopt); }

base::Status MvccTxn::commit_batch(std::vector<BatchOp> ops) {
  for (BatchOp& op : ops) {
    base::Status s =
        op.is_put() ? put(std::move(std::get<BatchOp::Put>(op.op).key), std::move(std::get<BatchOp::Put>(op.op).value))
                    : delete_key(op.key());
    if (!s) return s;
  }
  return {};
}

base::Result<std::optional<StorageValue>> MvccTxn::get(const StorageKey& key) {
  if (auto ok = storage_check_key_parts(key.database, key.ns); !ok) return base::fail(ok.error());
  if (auto open = check_open(); !open) return base::fail(open.error());
  Bytes encoded = storage_encode_key(key);
  {
    std::lock_guard lock(reads_mu_);
    if (reads_) reads_->keys.insert(encoded);
  }
  {
    std::lock_guard lock(writes_mu_);
    if (auto it = writes_.find(encoded); it != writes_.end()) {
      if (!mvcc_txn_detail::live_at(it->second.value, store_->now_ms())) return std::optional<StorageValue>{};
      return it->second.value;
    }
  }
  auto value = store_->read_at(key, encoded, snapshot_.load());
  if (!value) return base::fail(value.error());
  if (!mvcc_txn_detail::live_at(*value, store_->now_ms())) return std::optional<StorageValue>{};
  return value;
}

void MvccTxn::record_scan(const Bytes& prefix) {
  std::lock_guard lock(reads_mu_);
  if (!reads_) return;
  auto& prefixes = reads_->scanned_prefixes;
  if (std::ranges::any_of(prefixes, [&](const Bytes& p) { return prefix.starts_with(p); })) return;
  std::erase_if(prefixes, [&](const Bytes& p) { return p.starts_with(prefix); });
  prefixes.push_back(prefix);
}

base::Result<KeyValueList> MvccTxn::scan_prefix(std::string_view prefix) {
  if (auto open = check_open(); !open) return base::fail(open.error());
  record_scan(Bytes(prefix));
  auto map = store_->snapshot_scan(snapshot_.load(), prefix);
  if (!map) return base::fail(map.error());
  const std::uint64_t now = store_->now_ms();
  {
    std::lock_guard lock(writes_mu_);
    for (auto it = writes_.lower_bound(prefix); it != writes_.end() && it->first.starts_with(prefix); ++it) {
      if (mvcc_txn_detail::live_at(it->second.value, now)) {
        map->insert_or_assign(it->first, std::pair{it->second.key, *it->second.value});
      } else {
        map->erase(it->first);
      }
    }
  }
  KeyValueList out;
  out.reserve(map->size());
  for (auto& [encoded, pair] : *map) out.push_back(std::move(pair));
  return out;
}

base::Result<NamespaceScanPage> MvccTxn::scan_namespace(DataModel model, std::string_view database, std::string_view ns,
                                                        const NamespaceScanOptions& options) {
  if (auto ok = storage_check_key_parts(database, ns); !ok) return base::fail(ok.error());
  if (auto open = check_open(); !open) return base::fail(open.error());
  Bytes prefix = storage_encode_namespace_prefix(model, database, ns);
  prefix += options.prefix;
  record_scan(prefix);
  const std::uint64_t limit = namespace_page_size(options);

  auto map = store_->snapshot_scan(snapshot_.load(), prefix);
  if (!map) return base::fail(map.error());
  auto snap = options.after ? map->upper_bound(*options.after) : map->begin();

  // The buffered writes of this page, collected before merging so that the
  // buffer lock is not held while rows are built.
  std::vector<std::pair<Bytes, BufferedWrite>> buffered;
  {
    std::lock_guard lock(writes_mu_);
    auto it =
        (options.after && *options.after >= prefix) ? writes_.upper_bound(*options.after) : writes_.lower_bound(prefix);
    for (; it != writes_.end() && it->first.starts_with(prefix); ++it) buffered.emplace_back(it->first, it->second);
  }

  const std::uint64_t now = store_->now_ms();
  NamespaceScanPage page;
  page.items.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(limit + 1, 1001)));
  std::vector<Bytes> row_keys;
  auto buf = buffered.begin();
  while (page.items.size() < limit + 1) {
    const bool have_snap = snap != map->end();
    const bool have_buf = buf != buffered.end();
    if (!have_snap && !have_buf) break;
    if (have_buf && (!have_snap || buf->first <= snap->first)) {
      if (have_snap && buf->first == snap->first) ++snap;
      if (mvcc_txn_detail::live_at(buf->second.value, now)) {
        page.items.emplace_back(buf->second.key, *buf->second.value);
        row_keys.push_back(buf->first);
      }
      ++buf;
    } else {
      page.items.push_back(std::move(snap->second));
      row_keys.push_back(snap->first);
      ++snap;
    }
  }
  if (page.items.size() > limit) {
    page.items.pop_back();
    row_keys.pop_back();
    page.next_after = row_keys.back();
  }
  return page;
}

void storage_mvcc_txn_track_reads(MvccTxn& txn) {
  std::lock_guard lock(txn.reads_mu_);
  if (!txn.reads_) txn.reads_.emplace();
}

bool storage_mvcc_txn_refresh_snapshot(MvccTxn& txn) {
  std::lock_guard life(txn.life_mu_);
  if (txn.released_ || txn.ended_.load()) return false;
  {
    std::lock_guard lock(txn.writes_mu_);
    if (!txn.writes_.empty()) return false;
  }
  {
    // Reads already made are validated against the snapshot they were made
    // at; moving it would let a stale read commit.
    std::lock_guard lock(txn.reads_mu_);
    if (txn.reads_ && (!txn.reads_->keys.empty() || !txn.reads_->scanned_prefixes.empty())) return false;
  }
  return txn.store_->move_snapshot(txn.snapshot_);
}

std::uint64_t storage_mvcc_txn_write_count(const MvccTxn& txn) {
  std::lock_guard lock(txn.writes_mu_);
  return txn.writes_.size();
}

WriteBuffer storage_mvcc_txn_save_writes(const MvccTxn& txn) {
  std::lock_guard lock(txn.writes_mu_);
  return txn.writes_;
}

void storage_mvcc_txn_restore_writes(MvccTxn& txn, const WriteBuffer& saved) {
  WriteBuffer copy = saved;
  std::lock_guard lock(txn.writes_mu_);
  txn.writes_ = std::move(copy);
}

std::vector<std::pair<StorageKey, std::optional<StorageValue>>> mvcc_txn_pending_writes(const MvccTxn& txn) {
  std::lock_guard lock(txn.writes_mu_);
  std::vector<std::pair<StorageKey, std::optional<StorageValue>>> out;
  out.reserve(txn.writes_.size());
  for (const auto& [encoded, write] : txn.writes_) out.emplace_back(write.key, write.value);
  return out;
}

std::vector<Bytes> storage_mvcc_txn_scanned_prefixes(const MvccTxn& txn) {
  std::lock_guard lock(txn.reads_mu_);
  return txn.reads_ ? txn.reads_->scanned_prefixes : std::vector<Bytes>{};
}

void storage_mvcc_txn_drop(MvccTxn& txn) {
  txn.ended_.store(true);
  {
    std::lock_guard lock(txn.writes_mu_);
    txn.writes_.clear();
  }
  {
    std::lock_guard lock(txn.reads_mu_);
    txn.reads_.reset();
  }
  txn.release();
}

base::Result<std::uint64_t> storage_mvcc_commit(std::shared_ptr<MvccTxn> txn) {
  if (!txn) return base::fail(base::EngineError::storage("no transaction to commit"));
  if (txn->ended_.exchange(true)) return base::fail(mvcc_txn_detail::ended_error());
  WriteBuffer writes;
  {
    std::lock_guard lock(txn->writes_mu_);
    writes.swap(txn->writes_);
  }
  std::optional<ReadSet> reads;
  {
    std::lock_guard lock(txn->reads_mu_);
    reads.swap(txn->reads_);
  }
  auto result = txn->store_->commit_writes(txn->snapshot_.load(), std::move(writes), std::move(reads));
  txn->release();
  return result;
}

}  // namespace quorvyn::storage
