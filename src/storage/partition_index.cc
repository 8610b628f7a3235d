#include "storage/partition_index.h"

#include <fmt/format.h>

#include "base/ascii_text.h"
#include "platform/fs.h"
#include "storage/crypto.h"
#include "storage/manifest_json.h"
#include "storage/segment.h"

namespace quorvyn::storage {

namespace partition_index_detail {

constexpr std::size_t kFixedEntryLen = 53;  // without the key bytes

void apply(PartitionReplay& replay, const FrameRecord& r, const ValueLocation& loc) {
  if (r.kind == kOpPut) {
    replay.entries.insert_or_assign(r.index_key(), PartitionEntry{loc, r.version, r.expiry()});
  } else if (r.kind == kOpDelete) {
    replay.entries.erase(r.index_key());
  } else {
    replay.unknown_ops += 1;
  }
}

// Writes bytes to `<path>.tmp` (extension replaced as the file names say) and
// renames it into place; the caller syncs the directory once afterwards.
base::Status write_replace(const std::filesystem::path& path, const std::filesystem::path& tmp,
                           std::string_view bytes) {
  auto f = platform::File::open(tmp, platform::File::Mode::CreateTruncate);
  if (!f) return base::fail(f.error());
  if (auto st = f->write_all(bytes); !st) return st;
  // The rename may reach the disk before the data does unless the data is synced first.
  if (auto st = f->sync(); !st) return st;
  f->close();
  return platform::current_file_system().rename(tmp, path);
}

Bytes encode_partition(const PartitionPairs& all, std::size_t begin, std::size_t end) {
  Bytes pages;
  PartitionDirectory dir;
  for (std::size_t p = begin; p < end; p += kPartitionPageEntries) {
    std::size_t stop = std::min(end, p + kPartitionPageEntries);
    Bytes page = storage_partition_page_encode(all, p, stop);
    dir.push_back(PartitionDirectoryRow{all[p].first, kPartitionHeaderLen + pages.size(),
                                        static_cast<std::uint32_t>(page.size())});
    pages += page;
  }
  Bytes directory = storage_partition_directory_encode(dir);
  Bytes file;
  file.reserve(kPartitionHeaderLen + pages.size() + directory.size());
  file.append(kPartitionMagic);
  append_u32_le(file, kPartitionFormatVersion);
  append_u64_le(file, kPartitionHeaderLen + pages.size());
  append_u32_le(file, static_cast<std::uint32_t>(directory.size()));
  append_u32_le(file, crc32_ieee(directory));
  append_u32_le(file, static_cast<std::uint32_t>(end - begin));
  file += pages;
  file += directory;
  return file;
}

// Entries in a whole partition file, or nothing when any test fails.
std::optional<std::uint64_t> check_partition(std::string_view file) {
  if (file.size() < kPartitionHeaderLen || !file.starts_with(kPartitionMagic) ||
      read_u32_le(file.data() + 7) != kPartitionFormatVersion) {
    return std::nullopt;
  }
  const std::uint64_t dir_off = read_u64_le(file.data() + 11), dir_len = read_u32_le(file.data() + 19);
  if (dir_off > file.size() || dir_len > file.size() - dir_off) return std::nullopt;
  std::string_view dir_bytes = file.substr(dir_off, dir_len);
  if (crc32_ieee(dir_bytes) != read_u32_le(file.data() + 23)) return std::nullopt;
  auto dir = storage_partition_directory_decode(dir_bytes);
  if (!dir) return std::nullopt;
  std::uint64_t sum = 0;
  for (const auto& row : *dir) {
    if (row.offset > file.size() || row.length > file.size() - row.offset) return std::nullopt;
    auto page = storage_partition_page_decode(file.substr(row.offset, row.length));
    if (!page) return std::nullopt;
    sum += page->size();
  }
  if (sum != read_u32_le(file.data() + 27)) return std::nullopt;
  return sum;
}

}  // namespace partition_index_detail

std::filesystem::path storage_partition_index_dir(const std::filesystem::path& data_dir) { return data_dir / "index"; }

std::filesystem::path storage_partition_file_path(const std::filesystem::path& data_dir, std::uint32_t partition) {
  return storage_partition_index_dir(data_dir) / "partitions" / fmt::format("{:02x}.idx", partition);
}

std::filesystem::path storage_index_manifest_path(const std::filesystem::path& data_dir) {
  return storage_partition_index_dir(data_dir) / "index_manifest.json";
}

base::Result<PartitionReplay> storage_partition_index_replay(const std::filesystem::path& data_dir,
                                                             const std::vector<std::uint64_t>& segments) {
  PartitionReplay replay;
  for (std::uint64_t id : segments) {
    auto bytes = storage_segment_read_all(data_dir, id);
    if (!bytes) return base::fail(bytes.error());
    if (!bytes->has_value()) continue;
    std::string_view seg = **bytes;
    std::size_t offset = 0;
    for (;;) {
      FrameRead frame = storage_decode_frame(seg, offset);
      if (frame.kind != FrameRead::Kind::Record && frame.kind != FrameRead::Kind::Batch) break;
      for (std::size_t i = 0; i < frame.records.size(); ++i) {
        partition_index_detail::apply(replay, frame.records[i], storage_location_of(id, offset, frame, i));
      }
      offset += static_cast<std::size_t>(frame.frame_len);
    }
  }
  return replay;
}

base::Result<PartitionPairs> storage_partition_index_replay_prefix(const std::filesystem::path& data_dir,
                                                                   const std::vector<std::uint64_t>& segments,
                                                                   std::string_view prefix) {
  auto replay = storage_partition_index_replay(data_dir, segments);
  if (!replay) return base::fail(replay.error());
  PartitionPairs out;
  for (auto it = replay->entries.lower_bound(prefix); it != replay->entries.end() && it->first.starts_with(prefix);
       ++it) {
    out.emplace_back(it->first, it->second);
  }
  return out;
}

base::Result<IndexManifest> storage_partition_index_build(const std::filesystem::path& data_dir,
                                                          const std::vector<std::uint64_t>& segments,
                                                          std::uint32_t partition_count, std::uint64_t active_len) {
  const auto parts_dir = storage_partition_index_dir(data_dir) / "partitions";
  if (auto st = platform::create_directories(parts_dir); !st) return base::fail(st.error());
  auto replay = storage_partition_index_replay(data_dir, segments);
  if (!replay) return base::fail(replay.error());
  PartitionPairs all(std::make_move_iterator(replay->entries.begin()), std::make_move_iterator(replay->entries.end()));
  const std::size_t n = all.size();
  IndexManifest m;
  m.segments = segments;
  m.active_len = active_len;
  m.entries = n;
  std::uint32_t written = 0;
  if (n > 0) {
    const std::size_t p = std::min<std::size_t>(n, std::max<std::uint32_t>(partition_count, 1));
    const std::size_t chunk = (n + p - 1) / p;
    for (std::size_t begin = 0; begin < n; begin += chunk, ++written) {
      const std::size_t end = std::min(n, begin + chunk);
      m.partition_min_keys.push_back(base::hex_lower(all[begin].first));
      auto path = storage_partition_file_path(data_dir, written);
      auto tmp = path;
      tmp.replace_extension("idx.tmp");
      if (auto st = partition_index_detail::write_replace(path, tmp,
                                                          partition_index_detail::encode_partition(all, begin, end));
          !st) {
        return base::fail(st.error());
      }
    }
  }
  for (std::uint32_t k = written;; ++k) {
    auto stale = storage_partition_file_path(data_dir, k);
    if (!platform::file_exists(stale)) break;
    (void)platform::current_file_system().remove(stale);
  }
  if (auto st = platform::sync_directory(parts_dir); !st) return base::fail(st.error());
  m.partition_count = written;
  std::string text;
  try {
    text = storage_index_manifest_to_json(m);
  } catch (const std::exception& e) {
    return base::fail(base::EngineError::storage(e.what()));
  }
  auto path = storage_index_manifest_path(data_dir);
  auto tmp = path;
  tmp.replace_extension("json.tmp");
  if (auto st = partition_index_detail::write_replace(path, tmp, text); !st) return base::fail(st.error());
  if (auto st = platform::sync_directory(storage_partition_index_dir(data_dir)); !st) return base::fail(st.error());
  return m;
}

std::string storage_index_manifest_to_json(const IndexManifest& m) {
  nlohmann::ordered_json j;
  j["format_version"] = m.format_version;
  j["partition_count"] = m.partition_count;
  j["segments"] = m.segments;
  j["active_len"] = m.active_len;
  j["entries"] = m.entries;
  j["partition_min_keys"] = m.partition_min_keys;
  return j.dump(2);
}

std::optional<IndexManifest> storage_index_manifest_parse(std::string_view text) {
  auto parsed = storage_json_parse_strict(text);
  if (!parsed) return std::nullopt;
  static const std::vector<std::string_view> kFields = {"format_version", "partition_count", "segments",
                                                        "active_len",     "entries",         "partition_min_keys"};
  auto fields = storage_json_record_fields(*parsed, kFields, 6, "struct IndexManifest with 6 elements");
  if (!fields) return std::nullopt;
  for (const auto& f : *fields) {
    if (!f) return std::nullopt;
  }
  auto format = storage_json_u64(*(*fields)[0], UINT32_MAX, "u32");
  auto count = storage_json_u64(*(*fields)[1], UINT32_MAX, "u32");
  auto segments = storage_json_u64_list(*(*fields)[2]);
  auto active_len = storage_json_u64(*(*fields)[3], UINT64_MAX, "u64");
  auto entries = storage_json_u64(*(*fields)[4], UINT64_MAX, "u64");
  const auto& keys = *(*fields)[5];
  if (!format || !count || !segments || !active_len || !entries || !keys.is_array()) return std::nullopt;
  IndexManifest m;
  m.format_version = static_cast<std::uint32_t>(*format);
  m.partition_count = static_cast<std::uint32_t>(*count);
  m.segments = std::move(*segments);
  m.active_len = *active_len;
  m.entries = *entries;
  for (const auto& k : keys) {
    auto s = storage_json_string(k);
    if (!s) return std::nullopt;
    m.partition_min_keys.push_back(std::move(*s));
  }
  if (m.format_version != kPartitionFormatVersion) return std::nullopt;
  return m;
}

std::optional<IndexManifest> storage_index_manifest_read(const std::filesystem::path& data_dir) {
  auto text = platform::read_file(storage_index_manifest_path(data_dir));
  if (!text) return std::nullopt;
  return storage_index_manifest_parse(*text);
}

bool storage_index_manifest_is_stale(const std::vector<std::uint64_t>& segments, std::uint64_t active_len,
                                     const IndexManifest& m) {
  return m.segments != segments || m.active_len != active_len;
}

PartitionIndexStats storage_partition_index_check(const std::filesystem::path& data_dir,
                                                  const std::vector<std::uint64_t>& segments,
                                                  std::uint64_t active_len) {
  PartitionIndexStats stats;
  auto m = storage_index_manifest_read(data_dir);
  if (!m) return stats;
  stats.present = true;
  stats.partition_count = m->partition_count;
  stats.stale = storage_index_manifest_is_stale(segments, active_len, *m);
  for (std::uint32_t i = 0; i < m->partition_count; ++i) {
    auto file = platform::read_file(storage_partition_file_path(data_dir, i));
    if (!file) {
      stats.partitions_missing += 1;
      continue;
    }
    stats.disk_bytes += file->size();
    auto entries = partition_index_detail::check_partition(*file);
    if (!entries) {
      stats.partitions_corrupt += 1;
      continue;
    }
    stats.partitions_ok += 1;
    stats.total_entries += *entries;
  }
  return stats;
}

void storage_partition_index_remove(const std::filesystem::path& data_dir) {
  // Without its manifest the files are never read; removing it first, durably,
  // is what matters.
  (void)platform::remove_file(storage_index_manifest_path(data_dir));
  const auto parts_dir = storage_partition_index_dir(data_dir) / "partitions";
  if (auto names = platform::list_directory(parts_dir)) {
    for (const auto& name : *names) (void)platform::current_file_system().remove(parts_dir / name);
  }
}

Bytes storage_partition_page_encode(const PartitionPairs& entries, std::size_t begin, std::size_t end) {
  Bytes payload;
  append_u32_le(payload, static_cast<std::uint32_t>(end - begin));
  for (std::size_t i = begin; i < end; ++i) {
    const auto& [key, e] = entries[i];
    append_u32_le(payload, static_cast<std::uint32_t>(key.size()));
    payload.append(key);
    append_u64_le(payload, e.location.segment);
    append_u64_le(payload, e.location.offset);
    append_u32_le(payload, e.location.frame_len);
    append_u64_le(payload, e.version);
    payload.push_back(e.expires_at_ms ? 1 : 0);
    append_u64_le(payload, e.expires_at_ms.value_or(0));
    append_u32_le(payload, e.location.member);
    append_u32_le(payload, e.location.member_offset);
    append_u32_le(payload, e.location.member_len);
  }
  Bytes page;
  page.reserve(8 + payload.size());
  append_u32_le(page, crc32_ieee(payload));
  append_u32_le(page, static_cast<std::uint32_t>(payload.size()));
  page += payload;
  return page;
}

std::optional<PartitionPage> storage_partition_page_decode(std::string_view bytes) {
  if (bytes.size() < 8) return std::nullopt;
  const std::uint64_t payload_len = read_u32_le(bytes.data() + 4);
  if (payload_len > bytes.size() - 8) return std::nullopt;
  std::string_view payload = bytes.substr(8, payload_len);
  if (crc32_ieee(payload) != read_u32_le(bytes.data()) || payload_len < 4) return std::nullopt;
  const std::uint32_t count = read_u32_le(payload.data());
  PartitionPage page;
  std::size_t p = 4;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (payload.size() - p < 4) return std::nullopt;
    const std::uint64_t key_len = read_u32_le(payload.data() + p);
    if (payload.size() - p - 4 < key_len + partition_index_detail::kFixedEntryLen - 4) return std::nullopt;
    p += 4;
    Bytes key(payload.substr(p, key_len));
    p += key_len;
    const char* d = payload.data() + p;
    PartitionEntry e;
    e.location.segment = read_u64_le(d);
    e.location.offset = read_u64_le(d + 8);
    e.location.frame_len = read_u32_le(d + 16);
    e.version = read_u64_le(d + 20);
    if (static_cast<std::uint8_t>(d[28]) == 1) e.expires_at_ms = read_u64_le(d + 29);
    e.location.member = read_u32_le(d + 37);
    e.location.member_offset = read_u32_le(d + 41);
    e.location.member_len = read_u32_le(d + 45);
    p += 49;
    page.emplace_back(std::move(key), e);
  }
  return page;
}

Bytes storage_partition_directory_encode(const PartitionDirectory& dir) {
  Bytes out;
  append_u32_le(out, static_cast<std::uint32_t>(dir.size()));
  for (const auto& row : dir) {
    append_u32_le(out, static_cast<std::uint32_t>(row.first_key.size()));
    out.append(row.first_key);
    append_u64_le(out, row.offset);
    append_u32_le(out, row.length);
  }
  return out;
}

std::optional<PartitionDirectory> storage_partition_directory_decode(std::string_view bytes) {
  if (bytes.size() < 4) return std::nullopt;
  const std::uint32_t count = read_u32_le(bytes.data());
  PartitionDirectory dir;
  std::size_t p = 4;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (bytes.size() - p < 4) return std::nullopt;
    const std::uint64_t key_len = read_u32_le(bytes.data() + p);
    if (bytes.size() - p - 4 < key_len + 12) return std::nullopt;
    p += 4;
    PartitionDirectoryRow row;
    row.first_key.assign(bytes.data() + p, key_len);
    p += key_len;
    row.offset = read_u64_le(bytes.data() + p);
    row.length = read_u32_le(bytes.data() + p + 8);
    p += 12;
    dir.push_back(std::move(row));
  }
  return dir;
}

std::optional<std::vector<Bytes>> partition_index_decode_hex_keys(const std::vector<std::string>& texts) {
  std::vector<Bytes> out;
  out.reserve(texts.size());
  for (const auto& text : texts) {
    auto key = hex_decode(text);
    if (!key) return std::nullopt;
    out.push_back(std::move(*key));
  }
  return out;
}

}  // namespace quorvyn::storage
