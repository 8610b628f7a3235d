// Paged reads of the partition index: a point lookup touches one partition's
// directory and one page; a prefix scan only the pages whose key range can hold
// the prefix. Directories are cached for the life of the handle, pages in an LRU
// cache bounded in pages. Partition files are opened per read, never kept open.
//
// A handle belongs to one IndexManifest (the engine opens one only for a manifest
// that is not stale). Thread-safe: the directory cache and the page cache each
// have their own lock, never held together nor across file reads.
//
// Errors are EngineError::Storage: "index partition {:02x} unreadable: {os error}"
// when a file cannot be opened, "index partition {:02x} corrupt" for any other
// defect. Nothing is cached for a failed read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "base/error.h"
#include "storage/partition_index.h"

namespace quorvyn::storage {

class PagedIndex {
 public:
  // Nothing when a minimum key is not valid hex or their number differs from
  // partition_count. A capacity of 0 is taken as 1.
  static std::shared_ptr<PagedIndex> open(std::filesystem::path data_dir, IndexManifest manifest,
                                          std::size_t page_capacity);

  const IndexManifest& manifest() const noexcept { return manifest_; }

  base::Result<std::optional<PartitionEntry>> get(std::string_view key);
  base::Result<PartitionPairs> scan_prefix(std::string_view prefix);

  base::Result<std::shared_ptr<const PartitionDirectory>> directory(std::uint32_t partition);
  base::Result<std::shared_ptr<const PartitionPage>> page(std::uint32_t partition, std::uint32_t page,
                                                          const PartitionDirectoryRow& row);

  // Pages read from disk so far (tests, diagnostics).
  std::uint64_t page_reads() const;

 private:
  PagedIndex() = default;
  // The last partition whose minimum key is <= key, if any.
  std::optional<std::uint32_t> partition_for(std::string_view key) const;

  struct Slot {
    std::uint64_t key;
    std::shared_ptr<const PartitionPage> page;
  };

  std::filesystem::path dir_;
  IndexManifest manifest_;
  std::vector<Bytes> min_keys_;
  std::size_t capacity_ = 1;

  std::mutex dir_mu_;  // "dir cache lock"
  std::unordered_map<std::uint32_t, std::shared_ptr<const PartitionDirectory>> dirs_;

  mutable std::mutex page_mu_;  // "page cache lock"
  std::list<Slot> lru_;         // most recent first
  std::unordered_map<std::uint64_t, std::list<Slot>::iterator> pages_;
  std::uint64_t page_reads_ = 0;
};

// Convenience forms of the handle's operations.
inline std::shared_ptr<PagedIndex> storage_paged_index_open(std::filesystem::path data_dir, IndexManifest manifest,
                                                            std::size_t page_capacity) {
  return PagedIndex::open(std::move(data_dir), std::move(manifest), page_capacity);
}
inline base::Result<std::optional<PartitionEntry>> storage_paged_index_get(PagedIndex& index, std::string_view key) {
  return index.get(key);
}
inline base::Result<PartitionPairs> storage_paged_index_scan_prefix(PagedIndex& index, std::string_view prefix) {
  return index.scan_prefix(prefix);
}

// The exclusive upper bound of keys starting with `prefix`: drop trailing 0xFF
// bytes and add one to the last; nothing for an empty or all-0xFF prefix.
std::optional<Bytes> storage_prefix_upper_bound(std::string_view prefix);

}  // namespace quorvyn::storage
