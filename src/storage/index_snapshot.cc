#include "storage/index_snapshot.h"

#include <algorithm>

#include "platform/fs.h"

namespace quorvyn::storage {

namespace index_snapshot_detail {

constexpr std::string_view kMagic = "QVIDX1\n";
constexpr std::size_t kHeaderLen = 19;
constexpr std::size_t kFixedEntryLen = 57;  // without the key bytes

// Bounds-checked little-endian reader over the body.
struct Reader {
  std::string_view body;
  std::size_t pos = 0;
  bool has(std::size_t n) const { return body.size() - pos >= n; }
  std::uint64_t u64() {
    auto v = read_u64_le(body.data() + pos);
    pos += 8;
    return v;
  }
  std::uint32_t u32() {
    auto v = read_u32_le(body.data() + pos);
    pos += 4;
    return v;
  }
  std::uint8_t u8() { return static_cast<std::uint8_t>(body[pos++]); }
};

}  // namespace index_snapshot_detail

std::string_view storage_index_snapshot_state_label(IndexSnapshotState s) noexcept {
  switch (s) {
    case IndexSnapshotState::AbsentOrInvalid:
      return "absent-or-invalid";
    case IndexSnapshotState::PresentAndCurrent:
      return "present-and-current";
    case IndexSnapshotState::PresentAndUsable:
      return "present-and-usable";
    case IndexSnapshotState::PresentButStale:
      return "present-but-stale";
  }
  return "absent-or-invalid";
}

std::filesystem::path storage_index_snapshot_path(const std::filesystem::path& data_dir) {
  return data_dir / kIndexSnapshotFileName;
}

Bytes storage_index_snapshot_encode(const IndexSnapshot& s) {
  std::size_t body_len = 56 + 8 * s.segments.size();
  for (const auto& [key, e] : s.entries) body_len += index_snapshot_detail::kFixedEntryLen + key.size();
  Bytes body;
  body.reserve(body_len);
  append_u32_le(body, kIndexSnapshotVersion);
  append_u64_le(body, s.unknown_ops);
  append_u64_le(body, s.checksum_failures);
  append_u64_le(body, s.unknown_version_frames);
  append_u32_le(body, static_cast<std::uint32_t>(s.segments.size()));
  for (std::uint64_t id : s.segments) append_u64_le(body, id);
  append_u64_le(body, s.active_segment);
  append_u64_le(body, s.active_len);
  append_u64_le(body, s.entries.size());
  for (const auto& [key, e] : s.entries) {
    append_u32_le(body, static_cast<std::uint32_t>(key.size()));
    body.append(key);
    body.push_back(e.expires_at_ms ? 1 : 0);
    append_u64_le(body, e.expires_at_ms.value_or(0));
    append_u64_le(body, e.version);
    append_u64_le(body, e.segment);
    append_u64_le(body, e.offset);
    append_u32_le(body, e.frame_len);
    append_u32_le(body, e.value_len);
    append_u32_le(body, e.member);
    append_u32_le(body, e.member_offset);
    append_u32_le(body, e.member_len);
  }
  Bytes file;
  file.reserve(index_snapshot_detail::kHeaderLen + body.size());
  file.append(index_snapshot_detail::kMagic);
  append_u32_le(file, crc32_ieee(body));
  append_u64_le(file, body.size());
  file.append(body);
  return file;
}

std::optional<IndexSnapshot> storage_index_snapshot_decode(std::string_view file) {
  using index_snapshot_detail::kHeaderLen;
  if (file.size() < kHeaderLen || !file.starts_with(index_snapshot_detail::kMagic)) return std::nullopt;
  const std::uint64_t b = read_u64_le(file.data() + 11);
  if (b > file.size() - kHeaderLen) return std::nullopt;  // also catches b + 19 overflowing
  index_snapshot_detail::Reader r{file.substr(kHeaderLen, b)};
  if (crc32_ieee(r.body) != read_u32_le(file.data() + 7)) return std::nullopt;
  if (b < 4 || r.u32() != kIndexSnapshotVersion || b < 32) return std::nullopt;
  IndexSnapshot s;
  s.unknown_ops = r.u64();
  s.checksum_failures = r.u64();
  s.unknown_version_frames = r.u64();
  const std::uint32_t count = r.u32();
  s.segments.reserve(std::min<std::uint32_t>(count, 1024));
  for (std::uint32_t i = 0; i < count; ++i) {
    if (!r.has(8)) return std::nullopt;
    s.segments.push_back(r.u64());
  }
  if (!r.has(24)) return std::nullopt;
  s.active_segment = r.u64();
  s.active_len = r.u64();
  const std::uint64_t entries = r.u64();
  for (std::uint64_t i = 0; i < entries; ++i) {
    if (!r.has(4)) return std::nullopt;
    const std::uint32_t key_len = r.u32();
    if (!r.has(static_cast<std::size_t>(key_len) + 53)) return std::nullopt;
    Bytes key(r.body.substr(r.pos, key_len));
    r.pos += key_len;
    ResidentEntry e;
    const std::uint8_t flag = r.u8();
    const std::uint64_t expiry = r.u64();
    if (flag == 1) e.expires_at_ms = expiry;
    e.version = r.u64();
    e.segment = r.u64();
    e.offset = r.u64();
    e.frame_len = r.u32();
    e.value_len = r.u32();
    e.member = r.u32();
    e.member_offset = r.u32();
    e.member_len = r.u32();
    s.entries.insert_or_assign(std::move(key), e);
  }
  return s;
}

base::Status storage_index_snapshot_write(const std::filesystem::path& data_dir, std::uint64_t unknown_ops,
                                          std::uint64_t checksum_failures, std::uint64_t unknown_version_frames,
                                          const std::vector<std::uint64_t>& segments, std::uint64_t active_segment,
                                          std::uint64_t active_len, const ResidentIndexMap& entries) {
  IndexSnapshot s;
  s.unknown_ops = unknown_ops;
  s.checksum_failures = checksum_failures;
  s.unknown_version_frames = unknown_version_frames;
  s.segments = segments;
  s.active_segment = active_segment;
  s.active_len = active_len;
  // The map is copied once here; snapshots are written at close, not on the hot path.
  s.entries = entries;
  return platform::write_file_atomic(storage_index_snapshot_path(data_dir), storage_index_snapshot_encode(s));
}

std::optional<IndexSnapshot> storage_index_snapshot_read(const std::filesystem::path& data_dir) {
  auto bytes = platform::read_file(storage_index_snapshot_path(data_dir));
  if (!bytes) return std::nullopt;
  return storage_index_snapshot_decode(*bytes);
}

void storage_index_snapshot_remove(const std::filesystem::path& data_dir) {
  (void)platform::remove_file(storage_index_snapshot_path(data_dir));
}

IndexSnapshotState storage_index_snapshot_classify(const std::optional<IndexSnapshot>& snapshot,
                                                   const std::vector<std::uint64_t>& segments,
                                                   std::uint64_t active_segment, std::uint64_t active_len) {
  if (!snapshot) return IndexSnapshotState::AbsentOrInvalid;
  const IndexSnapshot& s = *snapshot;
  if (segments == s.segments && active_segment == s.active_segment && active_len == s.active_len) {
    return IndexSnapshotState::PresentAndCurrent;
  }
  const std::size_t n = s.segments.size();
  if (n > 0 && s.active_segment == s.segments.back() && segments.size() >= n &&
      std::equal(s.segments.begin(), s.segments.end(), segments.begin()) &&
      (active_segment != s.active_segment || active_len >= s.active_len)) {
    return IndexSnapshotState::PresentAndUsable;
  }
  return IndexSnapshotState::PresentButStale;
}

}  // namespace quorvyn::storage
