// The on-disk partition index of the version-2 engine: every live key with
// where its newest OP_PUT lies, cut into partition files of checksummed pages,
// plus index/index_manifest.json naming the partitions and the exact log state
// (segment list, active length) they were built from.
//
// Partition file index/partitions/{n:02x}.idx (little-endian):
//   "QVPIX1\n" | format 4 u32 | directory offset u64 | directory length u32 |
//   crc32(directory) u32 | entry count u32 | pages from offset 31 | directory
// Page: crc32(payload) u32 | payload_len u32 | payload = count u32, entries
// Entry: key_len u32 | key | segment u64 | offset u64 | frame_len u32 | version u64 |
//        has_expiry u8 | expires_at_ms u64 | member u32 | member_offset u32 | member_len u32
// Directory: count u32, then per page: key_len u32 | first key | offset u64 | length u32
// Pages hold 64 entries (the last may hold fewer). Files are replaced through a
// ".tmp" sibling and a rename; the manifest is written last.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "storage/value_read.h"

namespace quorvyn::storage {

inline constexpr std::uint32_t kPartitionFormatVersion = 4;
inline constexpr std::size_t kPartitionPageEntries = 64;
inline constexpr std::size_t kPartitionHeaderLen = 31;
inline constexpr std::string_view kPartitionMagic = "QVPIX1\n";

struct PartitionEntry {
  ValueLocation location;
  std::uint64_t version = 0;
  std::optional<std::uint64_t> expires_at_ms;
  bool operator==(const PartitionEntry&) const = default;
};

using PartitionMap = std::map<Bytes, PartitionEntry, std::less<>>;
using PartitionPairs = std::vector<std::pair<Bytes, PartitionEntry>>;

struct IndexManifest {
  std::uint32_t format_version = kPartitionFormatVersion;
  std::uint32_t partition_count = 0;
  std::vector<std::uint64_t> segments;
  std::uint64_t active_len = 0;
  std::uint64_t entries = 0;
  std::vector<std::string> partition_min_keys;  // lower-case hex, one per partition
  bool operator==(const IndexManifest&) const = default;
};

struct PartitionIndexStats {
  bool present = false;
  bool stale = false;
  std::uint32_t partition_count = 0;
  std::uint32_t partitions_ok = 0;
  std::uint32_t partitions_corrupt = 0;
  std::uint32_t partitions_missing = 0;
  std::uint64_t total_entries = 0;
  std::uint64_t disk_bytes = 0;
  bool operator==(const PartitionIndexStats&) const = default;
};

struct PartitionDirectoryRow {
  Bytes first_key;
  std::uint64_t offset = 0;
  std::uint32_t length = 0;
};
using PartitionDirectory = std::vector<PartitionDirectoryRow>;
using PartitionPage = PartitionPairs;

struct PartitionReplay {
  PartitionMap entries;
  std::uint64_t unknown_ops = 0;  // records of a kind other than put and delete
};

std::filesystem::path storage_partition_index_dir(const std::filesystem::path& data_dir);
std::filesystem::path storage_partition_file_path(const std::filesystem::path& data_dir, std::uint32_t partition);
std::filesystem::path storage_index_manifest_path(const std::filesystem::path& data_dir);

// Replays the segments (missing files skipped, each segment read up to its first
// unusable frame). EngineError::Io when an existing segment cannot be read.
base::Result<PartitionReplay> storage_partition_index_replay(const std::filesystem::path& data_dir,
                                                             const std::vector<std::uint64_t>& segments);
base::Result<PartitionPairs> storage_partition_index_replay_prefix(const std::filesystem::path& data_dir,
                                                                   const std::vector<std::uint64_t>& segments,
                                                                   std::string_view prefix);

// Builds the partition files and the manifest for exactly this log state.
base::Result<IndexManifest> storage_partition_index_build(const std::filesystem::path& data_dir,
                                                          const std::vector<std::uint64_t>& segments,
                                                          std::uint32_t partition_count, std::uint64_t active_len);

std::string storage_index_manifest_to_json(const IndexManifest& m);
// Nothing when the text does not parse or format_version is not 4.
std::optional<IndexManifest> storage_index_manifest_parse(std::string_view text);
// Nothing when missing, unreadable or invalid; never an error.
std::optional<IndexManifest> storage_index_manifest_read(const std::filesystem::path& data_dir);
// True when the manifest was built from another segment list or active length.
bool storage_index_manifest_is_stale(const std::vector<std::uint64_t>& segments, std::uint64_t active_len,
                                     const IndexManifest& m);

// What `storage index check` reports. Never fails.
PartitionIndexStats storage_partition_index_check(const std::filesystem::path& data_dir,
                                                  const std::vector<std::uint64_t>& segments, std::uint64_t active_len);
// Removes the index directory, ignoring every error.
void storage_partition_index_remove(const std::filesystem::path& data_dir);

// The partition boundary keys from their hex texts (either case; the empty
// text is the empty key). Nothing when any text has an odd length or a
// non-hex character: the whole list is then unusable.
std::optional<std::vector<Bytes>> partition_index_decode_hex_keys(const std::vector<std::string>& texts);

// Page and directory codecs (nothing when the bytes do not decode).
Bytes storage_partition_page_encode(const PartitionPairs& entries, std::size_t begin, std::size_t end);
std::optional<PartitionPage> storage_partition_page_decode(std::string_view bytes);
Bytes storage_partition_directory_encode(const PartitionDirectory& dir);
std::optional<PartitionDirectory> storage_partition_directory_decode(std::string_view bytes);

}  // namespace quorvyn::storage
