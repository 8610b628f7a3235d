#include "storage/mvcc_store.h"

#include <fmt/format.h>

#include "platform/clock.h"
#include "storage/mvcc_txn.h"
#include "storage/pin_table.h"

namespace quorvyn::storage {

namespace mvcc_store_detail {

// Estimated memory of one prior version with its commit-record and map entries.
std::uint64_t retained_cost(std::string_view encoded_key, const PriorVersion& version) {
  return 2 * encoded_key.size() + (version.value ? version.value->payload.size() : 0) + 96;
}

bool has_prefix(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }

}  // namespace mvcc_store_detail

base::EngineError storage_mvcc_write_conflict(std::uint64_t snapshot, std::uint64_t conflicting_commit) {
  return base::EngineError::storage_refused(
      base::StorageRefusalClass::WriteConflict,
      fmt::format("{}: key was modified by a transaction that committed after this one began (snapshot {}, "
                  "conflicting commit {}). Retry the transaction.",
                  "write-write conflict", snapshot, conflicting_commit));
}

base::EngineError storage_mvcc_serialization_failure(std::uint64_t snapshot, std::uint64_t conflicting_commit) {
  return base::EngineError::storage_refused(
      base::StorageRefusalClass::WriteConflict,
      fmt::format("{}: serialization failure \u2014 a transaction that committed after this one began (snapshot {}, "
                  "conflicting commit {}) wrote data this SERIALIZABLE transaction read. Retry the transaction.",
                  "write-write conflict", snapshot, conflicting_commit));
}

base::EngineError storage_mvcc_snapshot_too_old(std::uint64_t snapshot, std::uint64_t floor,
                                                std::uint64_t max_retained_bytes) {
  return base::EngineError::storage_refused(
      base::StorageRefusalClass::SnapshotTooOld,
      fmt::format("snapshot too old: this transaction's snapshot {} was discarded because the old versions kept for "
                  "it exceeded {} bytes (oldest snapshot still kept: {}). Retry the transaction.",
                  snapshot, max_retained_bytes, floor));
}

std::shared_ptr<MvccStore> MvccStore::create(std::shared_ptr<Storage> base, MvccOptions options) {
  return std::make_shared<MvccStore>(std::move(base), std::move(options));
}

MvccStore::MvccStore(std::shared_ptr<Storage> base, MvccOptions options)
    : base_(std::move(base)), options_(std::move(options)) {}

std::uint64_t MvccStore::now_ms() const { return options_.clock ? options_.clock() : platform::wall_clock_ms(); }

MvccStats MvccStore::stats() const {
  std::lock_guard lock(state_mu_);
  MvccStats s;
  s.last_commit_ts = state_.last_commit_ts;
  s.version_keys = state_.versions.size();
  for (const auto& [key, list] : state_.versions) s.prior_versions += list.size();
  s.commit_records = state_.commit_log.size();
  s.last_writers = state_.last_writer.size();
  for (const auto& [ts, count] : state_.active_snapshots) s.open_transactions += count;
  s.retained_bytes = state_.retained_bytes;
  s.snapshot_floor = state_.snapshot_floor;
  s.snapshots_discarded = state_.snapshots_discarded;
  return s;
}

void storage_mvcc_register_snapshot(MvccState& state, std::uint64_t snapshot) { ++state.active_snapshots[snapshot]; }

void storage_mvcc_release_snapshot(MvccState& state, std::uint64_t snapshot) {
  auto it = state.active_snapshots.find(snapshot);
  if (it == state.active_snapshots.end()) return;
  if (--it->second == 0) state.active_snapshots.erase(it);
}

namespace mvcc_store_detail {

// The oldest snapshot still served, or the newest commit when none is open.
std::uint64_t horizon(const MvccState& state) {
  auto it = state.active_snapshots.lower_bound(state.snapshot_floor);
  return it == state.active_snapshots.end() ? state.last_commit_ts : it->first;
}

void prune_to(MvccState& state, std::uint64_t horizon) {
  while (!state.commit_log.empty() && state.commit_log.begin()->first <= horizon) {
    auto record = state.commit_log.extract(state.commit_log.begin());
    const std::uint64_t ts = record.key();
    for (const Bytes& key : record.mapped()) {
      if (auto v = state.versions.find(key); v != state.versions.end()) {
        std::erase_if(v->second, [&](const PriorVersion& pv) {
          if (pv.seen_until >= horizon) return false;
          state.retained_bytes -= retained_cost(key, pv);
          return true;
        });
        if (v->second.empty()) state.versions.erase(v);
      }
      if (auto w = state.last_writer.find(key); w != state.last_writer.end() && w->second == ts) {
        state.last_writer.erase(w);
      }
    }
  }
}

}  // namespace mvcc_store_detail

void storage_mvcc_prune(MvccState& state, std::uint64_t max_retained_bytes) {
  mvcc_store_detail::prune_to(state, mvcc_store_detail::horizon(state));
  // Past the bound, give up the oldest snapshots one at a time; their
  // transactions fail with SnapshotTooOld rather than the process growing.
  while (state.retained_bytes > max_retained_bytes) {
    auto oldest = state.active_snapshots.lower_bound(state.snapshot_floor);
    if (oldest == state.active_snapshots.end() || oldest->first >= state.last_commit_ts) break;
    state.snapshot_floor = oldest->first + 1;
    state.snapshots_discarded += oldest->second;
    mvcc_store_detail::prune_to(state, mvcc_store_detail::horizon(state));
  }
}

std::uint64_t MvccStore::begin_snapshot() {
  std::lock_guard lock(state_mu_);
  std::uint64_t snapshot = state_.last_commit_ts;
  storage_mvcc_register_snapshot(state_, snapshot);
  return snapshot;
}

void MvccStore::end_snapshot(std::uint64_t snapshot) {
  std::lock_guard lock(state_mu_);
  storage_mvcc_release_snapshot(state_, snapshot);
  storage_mvcc_prune(state_, options_.max_retained_bytes);
}

bool MvccStore::move_snapshot(std::atomic<std::uint64_t>& current) {
  std::lock_guard lock(state_mu_);
  std::uint64_t old = current.load();
  if (state_.last_commit_ts == old) return false;
  storage_mvcc_register_snapshot(state_, state_.last_commit_ts);
  storage_mvcc_release_snapshot(state_, old);
  current.store(state_.last_commit_ts);
  storage_mvcc_prune(state_, options_.max_retained_bytes);
  return true;
}

base::Result<SnapshotRead> MvccStore::snapshot_read(std::string_view encoded_key, std::uint64_t snapshot) const {
  std::lock_guard lock(state_mu_);
  if (snapshot < state_.snapshot_floor) {
    return base::fail(storage_mvcc_snapshot_too_old(snapshot, state_.snapshot_floor, options_.max_retained_bytes));
  }
  auto it = state_.versions.find(encoded_key);
  if (it == state_.versions.end()) return SnapshotRead{};
  for (const PriorVersion& pv : it->second) {
    if (pv.seen_until < snapshot) continue;
    if (!pv.value) return SnapshotRead{SnapshotRead::Kind::Absent, std::nullopt};
    return SnapshotRead{SnapshotRead::Kind::Value, pv.value};
  }
  return SnapshotRead{};
}

base::Result<std::optional<StorageValue>> MvccStore::read_at(const StorageKey& key, std::string_view encoded_key,
                                                             std::uint64_t snapshot) const {
  auto first = snapshot_read(encoded_key, snapshot);
  if (!first) return base::fail(first.error());
  if (first->kind != SnapshotRead::Kind::NoPriorVersion) return std::move(first->value);
  auto from_base = base_->get(key);
  if (!from_base) return base::fail(from_base.error());
  // A commit may have applied between the two looks; its prior version then
  // holds what this snapshot sees, and the base value may be newer.
  auto second = snapshot_read(encoded_key, snapshot);
  if (!second) return base::fail(second.error());
  if (second->kind != SnapshotRead::Kind::NoPriorVersion) return std::move(second->value);
  return std::move(*from_base);
}

std::vector<std::pair<Bytes, std::optional<StorageValue>>> storage_mvcc_prefix_versions(const MvccState& state,
                                                                                        std::uint64_t snapshot,
                                                                                        std::string_view prefix) {
  std::vector<std::pair<Bytes, std::optional<StorageValue>>> out;
  for (auto it = state.versions.lower_bound(prefix);
       it != state.versions.end() && mvcc_store_detail::has_prefix(it->first, prefix); ++it) {
    for (const PriorVersion& pv : it->second) {
      if (pv.seen_until >= snapshot) {
        out.emplace_back(it->first, pv.value);
        break;
      }
    }
  }
  return out;
}

base::Result<KeyValueMap> MvccStore::snapshot_scan(std::uint64_t snapshot, std::string_view prefix) const {
  auto rows = base_->scan_prefix(prefix);
  if (!rows) return base::fail(rows.error());
  KeyValueMap map;
  for (auto& [key, value] : *rows) {
    Bytes encoded = storage_encode_key(key);
    map.insert_or_assign(std::move(encoded), std::pair{std::move(key), std::move(value)});
  }
  std::vector<std::pair<Bytes, std::optional<StorageValue>>> overlay;
  {
    std::lock_guard lock(state_mu_);
    if (snapshot < state_.snapshot_floor) {
      return base::fail(storage_mvcc_snapshot_too_old(snapshot, state_.snapshot_floor, options_.max_retained_bytes));
    }
    overlay = storage_mvcc_prefix_versions(state_, snapshot, prefix);
  }
  const std::uint64_t now = now_ms();
  for (auto& [encoded, value] : overlay) {
    if (!value || storage_is_expired(value->expires_at_ms, now)) {
      map.erase(encoded);
      continue;
    }
    auto key = storage_decode_key(encoded);
    if (!key) return base::fail(key.error());
    map.insert_or_assign(std::move(encoded), std::pair{std::move(*key), std::move(*value)});
  }
  return map;
}

base::Status MvccStore::validate_locked(const std::vector<Write>& writes, const Validation& validation) const {
  const std::uint64_t snapshot = validation.snapshot;
  if (snapshot < state_.snapshot_floor) {
    return base::fail(storage_mvcc_snapshot_too_old(snapshot, state_.snapshot_floor, options_.max_retained_bytes));
  }
  if (validation.reads && !state_.commit_log.empty()) {
    const ReadSet& reads = *validation.reads;
    for (auto it = state_.commit_log.upper_bound(snapshot); it != state_.commit_log.end(); ++it) {
      for (const Bytes& key : it->second) {
        bool read = reads.keys.contains(key);
        for (std::size_t i = 0; !read && i < reads.scanned_prefixes.size(); ++i) {
          read = mvcc_store_detail::has_prefix(key, reads.scanned_prefixes[i]);
        }
        if (read) return base::fail(storage_mvcc_serialization_failure(snapshot, it->first));
      }
    }
  }
  for (const Write& w : writes) {
    auto it = state_.last_writer.find(w.encoded);
    if (it != state_.last_writer.end() && it->second > snapshot) {
      return base::fail(storage_mvcc_write_conflict(snapshot, it->second));
    }
  }
  return {};
}

base::Result<std::uint64_t> MvccStore::apply_locked(std::vector<Write> writes, std::optional<Validation> validation,
                                                    bool prepared) {
  std::vector<std::optional<StorageValue>> before;
  before.reserve(writes.size());
  for (const Write& w : writes) {
    auto current = base_->get(w.key);
    if (!current) return base::fail(current.error());
    before.push_back(std::move(*current));
  }

  std::uint64_t m = 0;
  {
    std::lock_guard lock(state_mu_);
    if (validation) {
      if (auto ok = validate_locked(writes, *validation); !ok) return base::fail(ok.error());
    }
    m = state_.last_commit_ts;
    // Recorded before the apply: every open snapshot is <= m, so it keeps seeing
    // these values while the base already holds the new ones.
    for (std::size_t i = 0; i < writes.size(); ++i) {
      PriorVersion pv{std::move(before[i]), m};
      state_.retained_bytes += mvcc_store_detail::retained_cost(writes[i].encoded, pv);
      state_.versions[writes[i].encoded].push_back(std::move(pv));
    }
  }

  base::Status applied;
  if (writes.size() == 1 && !prepared) {
    Write& w = writes.front();
    applied = w.value ? base_->put(w.key, std::move(*w.value)) : base_->delete_key(w.key);
  } else {
    std::vector<BatchOp> ops;
    ops.reserve(writes.size());
    for (Write& w : writes) {
      ops.push_back(w.value ? BatchOp::put(w.key, std::move(*w.value)) : BatchOp::remove(w.key));
    }
    if (prepared) {
      PinBypass bypass;
      applied = base_->commit_batch(std::move(ops));
    } else {
      applied = base_->commit_batch(std::move(ops));
    }
  }

  std::lock_guard lock(state_mu_);
  if (!applied) {
    for (const Write& w : writes) {
      auto v = state_.versions.find(w.encoded);
      if (v == state_.versions.end()) continue;
      std::erase_if(v->second, [&](const PriorVersion& pv) {
        if (pv.seen_until != m) return false;
        state_.retained_bytes -= mvcc_store_detail::retained_cost(w.encoded, pv);
        return true;
      });
      if (v->second.empty()) state_.versions.erase(v);
    }
    return base::fail(applied.error());
  }
  const std::uint64_t ts = m + 1;
  state_.last_commit_ts = ts;
  std::vector<Bytes> record;
  record.reserve(writes.size());
  for (Write& w : writes) {
    state_.last_writer.insert_or_assign(w.encoded, ts);
    record.push_back(std::move(w.encoded));
  }
  state_.commit_log.emplace(ts, std::move(record));
  storage_mvcc_prune(state_, options_.max_retained_bytes);
  return static_cast<std::uint64_t>(writes.size());
}

base::Result<std::uint64_t> MvccStore::commit_writes(std::uint64_t snapshot, WriteBuffer writes,
                                                     std::optional<ReadSet> reads) {
  if (writes.empty()) return 0;
  std::vector<Write> list;
  list.reserve(writes.size());
  while (!writes.empty()) {
    auto node = writes.extract(writes.begin());
    list.push_back(Write{std::move(node.key()), std::move(node.mapped().key), std::move(node.mapped().value)});
  }
  std::lock_guard commit(commit_mu_);
  return apply_locked(std::move(list), Validation{snapshot, std::move(reads)}, false);
}

base::Status MvccStore::commit_prepared(std::vector<BatchOp> ops) {
  if (ops.empty()) return {};
  std::vector<Write> list;
  list.reserve(ops.size());
  for (BatchOp& op : ops) {
    if (auto* put = std::get_if<BatchOp::Put>(&op.op)) {
      Bytes encoded = storage_encode_key(put->key);
      list.push_back(Write{std::move(encoded), std::move(put->key), std::move(put->value)});
    } else {
      auto& del = std::get<BatchOp::Delete>(op.op);
      Bytes encoded = storage_encode_key(del.key);
      list.push_back(Write{std::move(encoded), std::move(del.key), std::nullopt});
    }
  }
  std::lock_guard commit(commit_mu_);
  auto applied = apply_locked(std::move(list), std::nullopt, true);
  if (!applied) return base::fail(applied.error());
  return {};
}

base::Result<SnapshotRead> storage_mvcc_snapshot_read(const MvccStore& store, std::string_view encoded_key,
                                                      std::uint64_t snapshot) {
  return store.snapshot_read(encoded_key, snapshot);
}

base::Result<KeyValueList> storage_mvcc_snapshot_scan(const MvccStore& store, std::uint64_t snapshot,
                                                      std::string_view prefix) {
  auto map = store.snapshot_scan(snapshot, prefix);
  if (!map) return base::fail(map.error());
  KeyValueList out;
  out.reserve(map->size());
  for (auto& [encoded, pair] : *map) out.push_back(std::move(pair));
  return out;
}

}  // namespace quorvyn::storage
