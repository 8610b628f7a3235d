// Opening a data directory: directories, lock, manifest, engine.json,
// recovery of the resident index, torn-tail repair, engine assembly.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "storage/append_log.h"
#include "storage/append_log_recovery.h"
#include "storage/frame.h"
#include "storage/index_snapshot.h"
#include "storage/maintenance.h"
#include "storage/partition_index.h"
#include "storage/pin_table.h"
#include "storage/segment.h"

namespace quorvyn::storage {

namespace {

namespace fs = std::filesystem;

base::Status open_inject(const StorageOpenOptions& o, StorageFaultPoint p) {
  return o.fault_hook ? o.fault_hook(p) : base::Status{};
}

// Whether a directory without engine.json is one from before engine.json
// existed: only version-1 frames, and no partition index (which only builds
// that write engine.json keep).
base::Result<std::optional<std::string>> open_not_pre_metadata(const fs::path& dir, const Manifest& manifest) {
  if (platform::file_exists(storage_partition_index_dir(dir))) {
    return std::optional<std::string>("it holds a partition index");
  }
  for (std::uint64_t id : manifest.segments) {
    auto bytes = storage_segment_read_all(dir, id);
    if (!bytes) return base::fail(bytes.error());
    if (!*bytes) continue;
    std::string_view data = **bytes;
    for (std::size_t offset = 0;;) {
      FrameRead frame = storage_decode_frame(data, offset);
      if (frame.kind != FrameRead::Kind::Record && frame.kind != FrameRead::Kind::Batch) break;
      if (data[offset + 4] != 1) {
        return std::optional<std::string>(fmt::format("segment {} holds version-2 frames", id));
      }
      offset += static_cast<std::size_t>(frame.frame_len);
    }
  }
  return std::optional<std::string>();
}

// Establishes engine.json: reads it; for a fresh directory the metadata to
// write (the caller writes it once encryption is settled).
base::Result<EngineMeta> open_engine_meta(const StorageOpenOptions& o, const std::optional<Manifest>& existing,
                                          const std::optional<Bytes>& key) {
  auto read = storage_read_engine_meta(o.data_dir);
  if (!read) return base::fail(read.error());
  if (*read) {
    EngineMeta meta = std::move(**read);
    if (meta.format_version > kMaxStorageFormatVersion && !o.allow_future_format_version) {
      return base::fail(base::EngineError::storage(
          fmt::format("`{}` declares storage format v{} but this build understands at most v{}; refusing to modify it",
                      o.data_dir.string(), meta.format_version, kMaxStorageFormatVersion)));
    }
    return meta;
  }
  if (existing) {
    // Without engine.json nothing says whether values are sealed: only a
    // directory that plainly predates engine.json is read as one.
    std::optional<std::string> newer;
    if (key) {
      newer = "an encryption key was given, which such a directory never needs";
    } else {
      auto found = open_not_pre_metadata(o.data_dir, *existing);
      if (!found) return base::fail(found.error());
      newer = std::move(*found);
    }
    if (newer) {
      return base::fail(base::EngineError::storage(fmt::format(
          "data dir `{}` has a manifest but no engine.json, and is not a directory from before engine.json existed "
          "({}); refusing to guess whether its values are encrypted. Restore engine.json from a backup",
          o.data_dir.string(), *newer)));
    }
    // A directory from before engine.json existed: version-1 frames, nothing written.
    return EngineMeta{kEngineAppendLogV1, 1, kStorageProgramVersion, false, std::nullopt, std::nullopt, 1};
  }
  return EngineMeta{o.engine, kMaxStorageFormatVersion, kStorageProgramVersion, false, std::nullopt, std::nullopt, 1};
}

// A directory without a manifest is new only if it holds no data: segment files
// or engine.json without a manifest mean the manifest was lost, and creating a
// fresh one would empty segment 1.
base::Status open_refuse_lost_manifest(const fs::path& dir) {
  std::string what;
  if (auto names = platform::list_directory(dir / kSegmentsDirName)) {
    for (const auto& name : *names) {
      if (name.ends_with(".qlog")) what = "segment files";
    }
  }
  if (what.empty() && platform::file_exists(dir / "engine.json")) what = "engine.json";
  if (what.empty()) return {};
  return base::fail(base::EngineError::storage(
      fmt::format("data dir `{}` has {} but no manifest ({}); refusing to open it as a new directory, which would "
                  "overwrite its data. Restore {} from a backup",
                  dir.string(), what, kManifestFileName, kManifestFileName)));
}

// Keeps the bytes of a torn tail beside its segment before the cut.
base::Result<std::filesystem::path> open_keep_torn_bytes(const fs::path& segment, std::uint64_t valid) {
  auto file = platform::File::open(segment, platform::File::Mode::ReadOnly);
  if (!file) return base::fail(file.error());
  auto len = file->size();
  if (!len) return base::fail(len.error());
  auto bytes = file->read_at(valid, static_cast<std::size_t>(*len - valid));
  if (!bytes) return base::fail(bytes.error());
  fs::path kept = segment;
  kept += fmt::format(".torn-{}", valid);
  if (auto s = platform::write_file_atomic(kept, *bytes); !s) return base::fail(s.error());
  return kept;
}

// Decides whether payloads are sealed and builds the cipher. A fresh directory
// opened with a key gets a random data key wrapped under it.
base::Result<std::optional<DataCipher>> open_encryption(const StorageOpenOptions& o, EngineMeta& meta, bool existing,
                                                        const std::optional<Bytes>& key) {
  if (key && meta.encrypted) {
    Bytes data_key = *key;
    if (meta.wrapped_dek) {
      auto unwrapped = storage_unwrap_data_key(*key, *meta.wrapped_dek);
      if (!unwrapped) return base::fail(unwrapped.error());
      data_key = std::move(*unwrapped);
    }
    auto cipher = DataCipher::create(data_key);
    if (!cipher) return base::fail(cipher.error());
    if (!meta.key_check) return base::fail(base::EngineError::storage("encrypted data dir is missing its key check"));
    if (auto s = storage_verify_key_check(*cipher, *meta.key_check); !s) return base::fail(s.error());
    return std::optional<DataCipher>(std::move(*cipher));
  }
  if (key) {
    if (existing) {
      return base::fail(base::EngineError::storage(
          "cannot enable encryption on an existing unencrypted data dir (encryption is new-data-dir only — create a "
          "fresh encrypted dir and migrate the data)"));
    }
    auto data_key = storage_generate_data_key();
    if (!data_key) return base::fail(data_key.error());
    auto cipher = DataCipher::create(*data_key);
    if (!cipher) return base::fail(cipher.error());
    auto check = storage_seal_key_check(*cipher);
    if (!check) return base::fail(check.error());
    auto wrapped = storage_wrap_data_key(*key, *data_key);
    if (!wrapped) return base::fail(wrapped.error());
    meta.encrypted = true;
    meta.key_check = std::move(*check);
    meta.wrapped_dek = std::move(*wrapped);
    return std::optional<DataCipher>(std::move(*cipher));
  }
  if (meta.encrypted) {
    return base::fail(
        base::EngineError::storage("this data dir is encrypted; an encryption key is required to open it"));
  }
  return std::optional<DataCipher>();
}

// Rebuilds the resident index: from index.snapshot when enabled and it still
// describes a prefix of the log (replaying only the tail), else by a full scan.
base::Result<AppendLogRecovery> open_recover(const StorageOpenOptions& o, const Manifest& manifest,
                                             std::uint64_t active_len, int& load_mode, bool off_heap,
                                             std::set<Bytes, std::less<>>& deleted, bool& delta_only) {
  load_mode = 0;
  delta_only = false;
  if (off_heap) {
    // The on-disk index is the base; only what the log holds past the position
    // it was built at becomes resident.
    if (auto base = storage_index_manifest_read(o.data_dir)) {
      auto tail = storage_recovery_tail_scan(o.data_dir, manifest.segments, base->segments, base->active_len);
      if (!tail) return base::fail(tail.error());
      if (*tail) {
        AppendLogRecovery out;
        out.index = std::move((*tail)->index);
        out.report = append_log_report_from((*tail)->stats);
        deleted = std::move((*tail)->deleted_keys);
        delta_only = true;
        return out;
      }
    }
    return append_log_full_scan(o.data_dir, manifest.segments);
  }
  if (o.index_snapshot_enabled) {
    auto snapshot = storage_index_snapshot_read(o.data_dir);
    auto state = storage_index_snapshot_classify(snapshot, manifest.segments, manifest.active_segment(), active_len);
    if (state == IndexSnapshotState::PresentAndCurrent) {
      AppendLogRecovery out;
      out.index = std::move(snapshot->entries);
      out.report.unknown_ops = snapshot->unknown_ops;
      out.report.checksum_failures = snapshot->checksum_failures;
      out.report.unknown_version_frames = snapshot->unknown_version_frames;
      load_mode = 1;
      return out;
    }
    if (state == IndexSnapshotState::PresentAndUsable) {
      auto tail = storage_recovery_tail_scan(o.data_dir, manifest.segments, snapshot->segments, snapshot->active_len);
      if (!tail) return base::fail(tail.error());
      if (*tail) {
        AppendLogRecovery out;
        out.index = std::move(snapshot->entries);
        for (const auto& k : (*tail)->deleted_keys) out.index.erase(k);
        for (auto& [k, e] : (*tail)->index) out.index.insert_or_assign(k, e);
        out.report = append_log_report_from((*tail)->stats);
        out.report.unknown_ops += snapshot->unknown_ops;
        out.report.checksum_failures += snapshot->checksum_failures;
        out.report.unknown_version_frames += snapshot->unknown_version_frames;
        load_mode = 2;
        return out;
      }
    }
  }
  return append_log_full_scan(o.data_dir, manifest.segments);
}

}  // namespace

StorageOpenOptions storage_open_options_default(std::filesystem::path data_dir) {
  StorageOpenOptions o;
  o.data_dir = std::move(data_dir);
  return o;
}

base::Result<std::shared_ptr<AppendLogEngine>> storage_open_append_log(StorageOpenOptions o, std::optional<Bytes> key) {
  const fs::path& dir = o.data_dir;
  if (auto s = platform::create_directories(dir); !s) return base::fail(s.error());
  if (auto s = platform::create_directories(dir / kSegmentsDirName); !s) return base::fail(s.error());
  auto lock = dir_lock_acquire(dir);
  if (!lock) return base::fail(lock.error());

  auto manifest_read = storage_read_manifest(storage_manifest_path(dir));
  if (!manifest_read) return base::fail(manifest_read.error());
  const bool existing = manifest_read->has_value();
  if (!existing) {
    if (auto s = open_refuse_lost_manifest(dir); !s) return base::fail(s.error());
  }
  auto meta = open_engine_meta(o, *manifest_read, key);
  if (!meta) return base::fail(meta.error());
  auto cipher = open_encryption(o, *meta, existing, key);
  if (!cipher) return base::fail(cipher.error());

  Manifest manifest;
  if (existing) {
    manifest = std::move(**manifest_read);
  } else {
    // engine.json (with the wrapped data key) first: the manifest is what marks
    // the directory as existing, and it must never exist without engine.json.
    if (auto s = storage_write_engine_meta(dir, *meta); !s) return base::fail(s.error());
    manifest = storage_default_manifest();
    auto seg = platform::File::open(storage_segment_path(dir, manifest.active_segment()),
                                    platform::File::Mode::CreateTruncate);
    if (!seg) return base::fail(seg.error());
    seg->close();
    if (auto s = open_inject(o, StorageFaultPoint::ManifestWrite); !s) return base::fail(s.error());
    if (auto s = storage_write_manifest(manifest, storage_manifest_path(dir)); !s) return base::fail(s.error());
  }
  if (manifest.segments.empty()) return base::fail(base::EngineError::storage("manifest has no segments"));

  // Recovery reads only; nothing is written before its report is accepted.
  std::uint64_t active_id = manifest.active_segment();
  const fs::path active_path = storage_segment_path(dir, active_id);
  std::uint64_t on_disk_len = 0;
  {
    // A missing active segment is recreated empty; a missing sealed one is damage.
    auto reader = platform::File::open(active_path, platform::File::Mode::CreateReadWrite);
    if (!reader) return base::fail(reader.error());
    auto len = reader->size();
    if (!len) return base::fail(len.error());
    on_disk_len = *len;
  }
  int load_mode = 0;
  bool off_heap = o.engine == kEngineAppendLogV2 && o.index_keys_off_heap;
  std::set<Bytes, std::less<>> deleted;
  bool delta_only = false;
  auto recovered = open_recover(o, manifest, on_disk_len, load_mode, off_heap, deleted, delta_only);
  if (!recovered) return base::fail(recovered.error());
  if (auto s = storage_recovery_check(recovered->report, o.allow_checksum_failures); !s) return base::fail(s.error());

  auto active = platform::File::open(active_path, platform::File::Mode::Append);
  if (!active) return base::fail(active.error());
  auto active_len = active->size();
  if (!active_len) return base::fail(active_len.error());

  if (recovered->report.torn_tail_offset && *recovered->report.torn_tail_offset < *active_len) {
    // Only the torn bytes are cut, and they are kept beside the segment.
    std::uint64_t valid = *recovered->report.torn_tail_offset;
    auto kept = open_keep_torn_bytes(active_path, valid);
    if (!kept) return base::fail(kept.error());
    std::fprintf(stderr, "%s",
                 fmt::format("[storage] cut a torn tail of {} bytes at offset {} of segment {}; the bytes are kept "
                             "in {}\n",
                             *active_len - valid, valid, active_id, kept->string())
                     .c_str());
    if (auto s = active->truncate(valid); !s) return base::fail(s.error());
    if (o.fsync) {
      if (auto s = active->sync(); !s) return base::fail(s.error());
    }
    *active_len = valid;
  }

  if (recovered->report.corrupt_tail_offset) {
    // Appending behind a frame recovery cannot read past would make every new
    // write unreachable on the next open: seal the damaged segment as it is and
    // continue in a fresh one.
    std::uint64_t id = manifest.next_id;
    auto fresh = platform::File::open(storage_segment_path(dir, id), platform::File::Mode::CreateTruncate);
    if (!fresh) return base::fail(fresh.error());
    if (auto s = fresh->sync(); !s) return base::fail(s.error());
    Manifest next = manifest;
    next.segments.push_back(id);
    next.next_id = id + 1;
    if (auto s = open_inject(o, StorageFaultPoint::ManifestWrite); !s) return base::fail(s.error());
    if (auto s = storage_write_manifest(next, storage_manifest_path(dir)); !s) return base::fail(s.error());
    auto reopened = platform::File::open(storage_segment_path(dir, id), platform::File::Mode::Append);
    if (!reopened) return base::fail(reopened.error());
    manifest = std::move(next);
    active = std::move(reopened);
    active_id = id;
    *active_len = 0;
    recovered->report.rolled_past_corrupt_tail = true;
  }

  // The on-disk partition index follows the engine recorded in engine.json.
  bool partition_in_use = meta->engine == kEngineAppendLogV2;
  std::uint32_t partition_count = std::max<std::uint32_t>(1, o.index_partition_count);
  bool resident_complete = false;
  if (partition_in_use) {
    auto on_disk = storage_index_manifest_read(dir);
    bool built = false;
    if (!on_disk || storage_index_manifest_is_stale(manifest.segments, *active_len, *on_disk)) {
      built = storage_partition_index_build(dir, manifest.segments, partition_count, *active_len).has_value();
    }
    if (off_heap) {
      if (built) {
        // The rebuilt index holds every key; nothing needs to stay resident.
        recovered->index.clear();
        deleted.clear();
      } else if (!delta_only) {
        // A full scan whose on-disk counterpart could not be built: the
        // resident index is the whole live set, and an older on-disk index
        // would bring back keys deleted since it was built.
        resident_complete = true;
      }
    }
  }

  std::shared_ptr<AppendLogEngine> engine(new AppendLogEngine());
  AppendLogEngine& e = *engine;
  e.dir_ = dir;
  e.meta_ = std::move(*meta);
  e.cipher_ = std::move(*cipher);
  e.write_v2_ = e.meta_.format_version > 2;
  e.enforce_memory_limit_ = o.engine == kEngineAppendLogV2 && o.max_index_memory_mb != 0;
  e.keys_off_heap_ = off_heap;
  e.partition_in_use_ = partition_in_use;
  e.partition_count_ = partition_count;
  e.page_cache_capacity_ = static_cast<std::size_t>(std::max<std::uint64_t>(1, o.index_cache_entries / 64));
  e.deleted_keys_ = std::move(deleted);
  e.resident_complete_ = resident_complete;
  e.recovery_ = std::move(recovered->report);
  e.load_mode_ = load_mode;
  e.index_ = std::move(recovered->index);
  for (const auto& [k, entry] : e.index_) {
    e.index_memory_ += storage_index_charge(k.size(), entry.value_len);
    e.index_key_bytes_ += storage_index_key_charge(k.size());
  }
  e.manifest_ = std::move(manifest);
  e.active_ = std::move(*active);
  e.active_id_ = active_id;
  e.active_len_ = *active_len;
  e.pins_ = std::make_shared<PinTable>();
  e.maintenance_ = std::make_shared<MaintenanceSignal>();
  std::uint64_t entries = std::max<std::uint64_t>(1, o.index_cache_entries);
  // Shards only where each still holds a useful share; a small cache keeps
  // exact least-recently-used order.
  std::uint64_t shards = entries >= 4096 ? 16 : 1;
  for (std::uint64_t i = 0; i < shards; ++i) {
    auto shard = std::make_unique<AppendLogEngine::ValueCacheShard>();
    std::uint64_t bytes =
        o.value_cache_max_bytes == 0 ? 0 : std::max<std::uint64_t>(1, o.value_cache_max_bytes / shards);
    shard->cache = std::make_unique<LruCache<AppendLogEngine::CachedValue>>(entries / shards, bytes);
    e.value_shards_.push_back(std::move(shard));
  }
  e.locator_cache_ = std::make_unique<LruCache<Locator>>(entries);
  e.dir_lock_ = std::move(*lock);
  e.options_ = std::move(o);
  return engine;
}

}  // namespace quorvyn::storage
