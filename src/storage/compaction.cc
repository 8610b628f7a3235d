#include "storage/compaction.h"

#include <set>

#include <fmt/format.h>

#include "log/log.h"
#include "platform/clock.h"
#include "storage/append_log_recovery.h"
#include "storage/frame.h"
#include "storage/index_snapshot.h"
#include "storage/segment.h"

namespace quorvyn::storage {

namespace {

namespace fs = std::filesystem;

std::string compaction_id_list(const std::vector<std::uint64_t>& ids) {
  std::string out = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) out += fmt::format("{}{}", i ? ", " : "", ids[i]);
  return out + "]";
}

std::uint64_t compaction_file_size(const fs::path& p) {
  std::error_code ec;
  auto size = fs::file_size(p, ec);
  return ec ? 0 : static_cast<std::uint64_t>(size);
}

// Writes a new segment in large buffered chunks at increasing offsets.
class CompactionWriter {
 public:
  explicit CompactionWriter(platform::File file) : file_(std::move(file)) {}

  base::Status append(std::string_view bytes) {
    buffer_.append(bytes);
    offset_ += bytes.size();
    return buffer_.size() >= (1u << 20) ? drain() : base::Status{};
  }
  base::Status finish() {
    if (auto s = drain(); !s) return s;
    return file_.sync();
  }
  std::uint64_t offset() const { return offset_; }

 private:
  base::Status drain() {
    if (buffer_.empty()) return {};
    auto s = file_.write_at(written_, buffer_);
    written_ += buffer_.size();
    buffer_.clear();
    return s;
  }

  platform::File file_;
  Bytes buffer_;
  std::uint64_t written_ = 0;
  std::uint64_t offset_ = 0;
};

// The shared live-record rewrite: reads each value as stored (sealed stays
// sealed) and writes it as a version-1 one-record put frame.
base::Status compaction_rewrite(const fs::path& dir, const std::vector<std::pair<Bytes, IndexEntry>>& live,
                                std::uint64_t new_id, CompactionWriter& out, ResidentIndex& rewritten) {
  std::map<std::uint64_t, platform::File> readers;
  for (const auto& [key, entry] : live) {
    auto model = decode_model_byte(key.empty() ? 0 : static_cast<std::uint8_t>(key[0]));
    if (!model) return base::fail(model.error());
    auto reader = readers.find(entry.segment);
    if (reader == readers.end()) {
      auto file = platform::File::open(storage_segment_path(dir, entry.segment), platform::File::Mode::ReadOnly);
      if (!file) return base::fail(file.error());
      reader = readers.emplace(entry.segment, std::move(*file)).first;
    }
    auto value = append_log_read_stored_value(reader->second, Locator::from(entry));
    if (!value) return base::fail(value.error());
    RecordView rv{std::string_view(key).substr(1),       *value, entry.version,
                  expiry_to_stored(entry.expires_at_ms), *model, kOpPut};
    auto frame = encode_record_frame_v1(rv);
    if (!frame) return base::fail(frame.error());
    IndexEntry moved{entry.expires_at_ms,
                     new_id,
                     out.offset(),
                     entry.version,
                     static_cast<std::uint32_t>(frame->size()),
                     static_cast<std::uint32_t>(value->size())};
    if (auto s = out.append(*frame); !s) return s;
    rewritten.insert_or_assign(key, moved);
  }
  return {};
}

// After the preserved frames: a tombstone for every key they touch that the
// live rewrite does not write again, so that the preserved records never
// outlive what happened to their keys since.
base::Status compaction_bury_touched(const std::set<Bytes, std::less<>>& touched,
                                     const std::vector<std::pair<Bytes, IndexEntry>>& live, CompactionWriter& out) {
  std::set<std::string_view> rewritten;
  for (const auto& [key, entry] : live) rewritten.insert(key);
  for (const auto& key : touched) {
    if (rewritten.contains(key)) continue;
    auto model = decode_model_byte(key.empty() ? 0 : static_cast<std::uint8_t>(key[0]));
    if (!model) return base::fail(model.error());
    RecordView rv{std::string_view(key).substr(1), {}, 0, kNoExpiry, *model, kOpDelete};
    auto frame = encode_record_frame_v1(rv);
    if (!frame) return base::fail(frame.error());
    if (auto s = out.append(*frame); !s) return s;
  }
  return {};
}

base::EngineError compaction_closed() { return base::EngineError::storage("storage is closed"); }

}  // namespace

std::optional<std::uint64_t> SpaceReport::reclaimable() const {
  if (!disk_live) return std::nullopt;
  return *disk_live > disk_segments ? 0 : disk_segments - *disk_live;
}

std::optional<std::uint64_t> SpaceReport::percent() const {
  auto r = reclaimable();
  if (!r) return std::nullopt;
  if (disk_segments == 0) return 0;
  return static_cast<std::uint64_t>(static_cast<unsigned __int128>(*r) * 100 / disk_segments);
}

std::string compaction_report_lines(const CompactionReport& r) {
  return fmt::format("storage compact:\n  live_entries : {}\n  dropped      : {}\n  new_segment  : {}\n",
                     r.live_entries, r.dropped, r.new_segment);
}

std::optional<std::string> recovery_loss_description(const AppendLogEngine& engine) {
  const RecoveryReport& r = engine.recovery_report();
  if (!r.missing_segments.empty()) {
    return fmt::format(
        "the manifest names {} segment(s) that are not on disk ({}), so every record they held is missing from the "
        "live set",
        r.missing_segments.size(), compaction_id_list(r.missing_segments));
  }
  if (r.checksum_failures > 0 && r.unknown_version_frames > 0) {
    return fmt::format(
        "the recovery scan stopped on {} checksum failure(s) and {} unknown format version(s), so every record after "
        "them in those segments is missing from the live set",
        r.checksum_failures, r.unknown_version_frames);
  }
  if (r.checksum_failures > 0) {
    return fmt::format(
        "the recovery scan stopped on {} checksum failure(s), so every record after the damaged frame in that segment "
        "is missing from the live set",
        r.checksum_failures);
  }
  if (r.unknown_version_frames > 0) {
    return fmt::format(
        "the recovery scan stopped on {} frame(s) written in a format version this build does not understand, so "
        "every record after them in that segment is missing from the live set",
        r.unknown_version_frames);
  }
  if (r.sealed_truncations > 0) {
    return fmt::format(
        "the recovery scan found {} sealed segment(s) that end in a frame cut short, so every record after the cut in "
        "those segments is missing from the live set",
        r.sealed_truncations);
  }
  return std::nullopt;
}

base::Result<PreservedFrames> compaction_preservation_scan(const fs::path& dir,
                                                           const std::vector<std::uint64_t>& segments) {
  PreservedFrames out;
  for (auto id : segments) {
    auto bytes = storage_segment_read_all(dir, id);
    if (!bytes) return base::fail(bytes.error());
    if (!*bytes) continue;
    std::string_view data = **bytes;
    std::size_t offset = 0;
    while (true) {
      FrameRead fr = storage_decode_frame(data, offset);
      if (fr.kind != FrameRead::Kind::Record && fr.kind != FrameRead::Kind::Batch) break;
      std::uint64_t unknown = 0;
      for (const auto& r : fr.records) unknown += (r.kind != kOpPut && r.kind != kOpDelete) ? 1 : 0;
      if (unknown > 0) {
        out.frames.emplace_back(data.substr(offset, fr.frame_len));
        out.ops += unknown;
        for (const auto& r : fr.records) {
          if (r.kind == kOpPut || r.kind == kOpDelete) out.touched.insert(r.index_key());
        }
      }
      offset += fr.frame_len;
    }
  }
  return out;
}

base::Result<CompactionReport> compact(AppendLogEngine& engine) {
  if (auto loss = recovery_loss_description(engine)) {
    return base::fail(base::EngineError::storage(fmt::format(
        "refusing to compact: {}. Compaction rewrites the live set into a fresh segment and then unlinks the "
        "originals, so compacting now would make that loss permanent. Take a copy of the data directory first; "
        "restore from a backup if you have one. If the truncated live set really is everything you want to keep, use "
        "`compact_discarding_unrecovered_records`.",
        *loss)));
  }
  return engine.run_full_compaction();
}

base::Result<CompactionReport> compact_discarding_unrecovered_records(AppendLogEngine& engine) {
  return engine.run_full_compaction();
}

base::Result<CompactionReport> AppendLogEngine::run_full_compaction() {
  if (auto s = latch_check(); !s) return base::fail(s.error());
  CompactionReport report;
  std::vector<std::uint64_t> old_segments;
  {
    std::lock_guard lock(mu_);
    if (closed_) return base::fail(compaction_closed());
    if (auto s = settle_pending_locked("compaction"); !s) return base::fail(s.error());
    std::uint64_t now = platform::wall_clock_ms();
    std::vector<std::pair<Bytes, IndexEntry>> live;
    std::optional<std::uint64_t> live_set_unknown_ops;
    if (keys_off_heap_) {
      // The resident index is only a delta: the live set comes from the log.
      auto replay = storage_partition_index_replay(dir_, manifest_.segments);
      if (!replay) return base::fail(replay.error());
      live_set_unknown_ops = replay->unknown_ops;
      live.reserve(replay->entries.size());
      for (const auto& [k, pe] : replay->entries) {
        if (storage_is_expired(pe.expires_at_ms, now)) continue;
        const ValueLocation& l = pe.location;
        live.emplace_back(k, IndexEntry{pe.expires_at_ms, l.segment, l.offset, pe.version, l.frame_len, 0, l.member,
                                        l.member_offset, l.member_len});
      }
    } else {
      live.reserve(index_.size());
      for (const auto& [k, e] : index_) {
        if (!storage_is_expired(e.expires_at_ms, now)) live.emplace_back(k, e);
      }
    }
    auto preserved = compaction_preservation_scan(dir_, manifest_.segments);
    if (!preserved) return base::fail(preserved.error());
    if (live_set_unknown_ops && *live_set_unknown_ops != preserved->ops) {
      return base::fail(base::EngineError::storage(fmt::format(
          "compaction refuses to rewrite the log: the live-set scan counted {} uninterpretable operation(s) and the "
          "preservation scan counted {}. They read the same segments, so one of them is wrong about what this build "
          "can interpret, and rewriting on a disagreement risks dropping data.",
          *live_set_unknown_ops, preserved->ops)));
    }
    std::uint64_t new_id = manifest_.next_id;
    fs::path new_path = storage_segment_path(dir_, new_id);
    auto file = platform::File::open(new_path, platform::File::Mode::CreateTruncate);
    if (!file) return base::fail(file.error());
    CompactionWriter writer(std::move(*file));
    for (const auto& frame : preserved->frames) {
      if (auto s = writer.append(frame); !s) return base::fail(s.error());
    }
    if (auto s = compaction_bury_touched(preserved->touched, live, writer); !s) return base::fail(s.error());
    ResidentIndex rewritten;
    if (auto s = compaction_rewrite(dir_, live, new_id, writer, rewritten); !s) return base::fail(s.error());
    if (auto s = writer.finish(); !s) return base::fail(s.error());

    Manifest next{kManifestVersion, {new_id}, new_id + 1};
    base::Status switched = inject(StorageFaultPoint::ManifestWrite);
    if (switched) switched = storage_write_manifest(next, storage_manifest_path(dir_));
    // A failed switch may or may not have replaced the manifest on disk; the
    // engine can no longer say which segments the log consists of.
    if (!switched) return base::fail(latch_trip("compaction", switched.error()).error());
    old_segments = manifest_.segments;
    manifest_ = next;
    storage_index_snapshot_remove(dir_);
    auto reopened = platform::File::open(new_path, platform::File::Mode::Append);
    if (!reopened) return base::fail(latch_trip("compaction", reopened.error()).error());
    auto len = reopened->size();
    if (!len) return base::fail(latch_trip("compaction", len.error()).error());
    active_ = std::move(*reopened);
    active_id_ = new_id;
    active_len_ = *len;
    index_memory_ = 0;
    index_key_bytes_ = 0;
    for (const auto& [k, e] : rewritten) {
      index_memory_ += storage_index_charge(k.size(), e.value_len);
      index_key_bytes_ += storage_index_key_charge(k.size());
    }
    report.live_entries = rewritten.size();
    report.dropped = live.size() - rewritten.size();
    report.new_segment = new_id;
    report.preserved_frames = preserved->frames.size();
    report.preserved_ops = preserved->ops;
    index_ = std::move(rewritten);
    if (keys_off_heap_) {
      // The on-disk index addresses the old segments until it is rebuilt.
      resident_complete_ = true;
      deleted_keys_.clear();
    }
    for (auto id : old_segments) (void)storage_remove_path(storage_segment_path(dir_, id));
  }
  drop_segment_readers(old_segments);
  value_cache_clear();
  if (partition_in_use_) {
    // The compacted data is already in place and the resident index is
    // complete; only the on-disk partition index is left behind.
    if (auto rebuilt = rebuild_paged_index(); !rebuilt) {
      log::pipeline_log_warn("storage",
                             "compaction finished, but the on-disk partition index could not be rebuilt "
                             "and is rebuilt at the next open: " +
                                 rebuilt.error().to_string());
    }
  }
  return report;
}

base::Result<BoundedCompactionPlan> bounded_compaction_plan(const fs::path& dir, const ResidentIndex& index,
                                                            const std::vector<std::uint64_t>& chosen,
                                                            std::uint64_t now_ms) {
  std::set<std::uint64_t> ids(chosen.begin(), chosen.end());
  BoundedCompactionPlan plan;
  for (const auto& [k, e] : index) {
    if (!ids.contains(e.segment)) continue;
    if (storage_is_expired(e.expires_at_ms, now_ms)) {
      plan.expired.push_back(k);
    } else {
      plan.live.emplace_back(k, e);
      plan.estimated_bytes += compaction_frame_estimate(k.size(), e.value_len);
    }
  }
  auto preserved = compaction_preservation_scan(dir, chosen);
  if (!preserved) return base::fail(preserved.error());
  for (const auto& f : preserved->frames) plan.estimated_bytes += f.size();
  plan.preserved = std::move(preserved->frames);
  plan.preserved_ops = preserved->ops;
  plan.preserved_touched = std::move(preserved->touched);
  return plan;
}

base::Result<BoundedCompactionReport> compact_bounded(AppendLogEngine& engine, std::uint64_t budget_bytes) {
  if (auto loss = recovery_loss_description(engine)) {
    return base::fail(base::EngineError::storage(
        fmt::format("refusing to compact: {}. Compaction unlinks the segments it rewrites, so compacting now would "
                    "make that loss permanent.",
                    *loss)));
  }
  return engine.run_bounded_compaction(budget_bytes);
}

base::Result<BoundedCompactionReport> AppendLogEngine::run_bounded_compaction(std::uint64_t budget) {
  if (auto s = latch_check(); !s) return base::fail(s.error());
  if (keys_off_heap_) {
    return base::fail(base::EngineError::storage(
        "bounded compaction is not available with index_keys_off_heap: the resident index is only the delta since "
        "the on-disk index was built, so it cannot say which locators are current, and a bounded pass that guessed "
        "would unlink live records. Use `compact()`, which re-derives the live set from the segments."));
  }
  BoundedCompactionReport report;
  std::vector<std::uint64_t> chosen;
  {
    std::lock_guard lock(mu_);
    if (closed_) return base::fail(compaction_closed());
    if (auto s = settle_pending_locked("compaction"); !s) return base::fail(s.error());
    if (manifest_.segments.size() < 2) return report;
    std::vector<std::uint64_t> sealed(manifest_.segments.begin(), manifest_.segments.end() - 1);
    std::uint64_t total = 0;
    for (auto id : sealed) {
      std::uint64_t size = compaction_file_size(storage_segment_path(dir_, id));
      if (!chosen.empty() && total + size > budget) break;
      chosen.push_back(id);
      total += size;
    }
    std::uint64_t now = platform::wall_clock_ms();
    auto plan = bounded_compaction_plan(dir_, index_, chosen, now);
    if (!plan) return base::fail(plan.error());
    if (chosen.size() == 1 && plan->estimated_bytes >= total) {
      if (sealed.size() == 1) return report;
      chosen = {sealed[0], sealed[1]};
      total = segment_bytes_on_disk(dir_, chosen);
      plan = bounded_compaction_plan(dir_, index_, chosen, now);
      if (!plan) return base::fail(plan.error());
    }
    std::optional<std::uint64_t> new_id;
    ResidentIndex rewritten;
    std::uint64_t written = 0;
    if (!plan->live.empty() || !plan->preserved.empty()) {
      new_id = manifest_.next_id;
      auto file = platform::File::open(storage_segment_path(dir_, *new_id), platform::File::Mode::CreateTruncate);
      if (!file) return base::fail(file.error());
      CompactionWriter writer(std::move(*file));
      for (const auto& frame : plan->preserved) {
        if (auto s = writer.append(frame); !s) return base::fail(s.error());
      }
      if (auto s = compaction_bury_touched(plan->preserved_touched, plan->live, writer); !s) {
        return base::fail(s.error());
      }
      if (auto s = compaction_rewrite(dir_, plan->live, *new_id, writer, rewritten); !s) return base::fail(s.error());
      if (auto s = writer.finish(); !s) return base::fail(s.error());
      written = writer.offset();
    }
    Manifest next;
    next.version = kManifestVersion;
    if (new_id) next.segments.push_back(*new_id);
    next.segments.insert(next.segments.end(), manifest_.segments.begin() + static_cast<std::ptrdiff_t>(chosen.size()),
                         manifest_.segments.end());
    next.next_id = new_id ? *new_id + 1 : manifest_.next_id;
    base::Status switched = inject(StorageFaultPoint::ManifestWrite);
    if (switched) switched = storage_write_manifest(next, storage_manifest_path(dir_));
    if (!switched) return base::fail(latch_trip("compaction", switched.error()).error());
    manifest_ = std::move(next);
    storage_index_snapshot_remove(dir_);
    for (auto& [k, e] : rewritten) index_.insert_or_assign(k, e);
    for (const auto& k : plan->expired) {
      auto it = index_.find(k);
      if (it == index_.end()) continue;
      std::uint64_t charge = storage_index_charge(k.size(), it->second.value_len);
      std::uint64_t key_charge = storage_index_key_charge(k.size());
      index_memory_ = index_memory_ >= charge ? index_memory_ - charge : 0;
      index_key_bytes_ = index_key_bytes_ >= key_charge ? index_key_bytes_ - key_charge : 0;
      index_.erase(it);
    }
    for (auto id : chosen) (void)storage_remove_path(storage_segment_path(dir_, id));
    report.outcome = new_id ? BoundedCompactionReport::Outcome::Compacted
                            : BoundedCompactionReport::Outcome::CompactedWithoutSegment;
    report.new_segment = new_id;
    report.segments_compacted = chosen.size();
    report.records_rewritten = rewritten.size();
    report.expired_removed = plan->expired.size();
    report.bytes_before = total;
    report.bytes_written = written;
    report.preserved_frames = plan->preserved.size();
    report.preserved_ops = plan->preserved_ops;
  }
  drop_segment_readers(chosen);
  {
    std::lock_guard lock(locator_cache_mu_);
    locator_cache_->clear();
    ++locator_epoch_;
  }
  return report;
}

std::uint64_t segment_bytes_on_disk(const fs::path& dir, const std::vector<std::uint64_t>& segments) {
  std::uint64_t total = 0;
  for (auto id : segments) total += compaction_file_size(storage_segment_path(dir, id));
  return total;
}

std::uint64_t AppendLogEngine::segment_bytes() const {
  std::lock_guard lock(mu_);
  return segment_bytes_on_disk(dir_, manifest_.segments);
}

std::uint64_t storage_segment_bytes(const AppendLogEngine& engine) { return engine.segment_bytes(); }

SpaceReport AppendLogEngine::measure_space() const {
  SpaceReport out;
  std::lock_guard lock(mu_);
  out.disk_segments = segment_bytes_on_disk(dir_, manifest_.segments);
  std::set<fs::path> named;
  for (auto id : manifest_.segments) named.insert(storage_segment_path(dir_, id));
  std::error_code ec;
  for (fs::directory_iterator it(dir_ / kSegmentsDirName, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    std::string name = p.filename().string();
    // A name whose only dot is its first character has no extension.
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.substr(dot) != ".qlog" || named.contains(p)) continue;
    std::error_code size_ec;
    auto size = fs::file_size(p, size_ec);
    if (!size_ec) out.orphan_segments += size;
  }
  // Off heap the resident index is only a delta: the live figures are unknown.
  if (keys_off_heap_) return out;
  std::uint64_t now = platform::wall_clock_ms();
  std::uint64_t live = 0;
  std::uint64_t entries = 0;
  for (const auto& [k, e] : index_) {
    if (storage_is_expired(e.expires_at_ms, now)) continue;
    ++entries;
    live += compaction_frame_estimate(k.size(), e.value_len);
  }
  out.disk_live = live;
  out.live_entries = entries;
  return out;
}

SpaceReport storage_measure_compaction_space(const AppendLogEngine& engine) { return engine.measure_space(); }

std::optional<std::string> compaction_advisory(const SpaceReport& report, std::uint32_t min_percent,
                                               std::uint64_t min_bytes) {
  auto reclaimable = report.reclaimable();
  auto percent = report.percent();
  if (!reclaimable || *reclaimable < min_bytes || *percent < min_percent) return std::nullopt;
  return fmt::format(
      "{:.1f} MiB of {:.1f} MiB on disk ({}%) is reclaimable garbage — superseded versions, tombstones and expired "
      "records. `quorvyn storage compact` reclaims it offline; `storage.auto_compaction_enabled = true` reclaims it "
      "online in bounded passes.",
      static_cast<double>(*reclaimable) / 1048576.0, static_cast<double>(report.disk_segments) / 1048576.0, *percent);
}

}  // namespace quorvyn::storage
