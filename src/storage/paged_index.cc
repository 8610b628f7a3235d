#include "storage/paged_index.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/fs.h"
#include "storage/crypto.h"

namespace quorvyn::storage {

namespace paged_index_detail {

base::EngineError corrupt(std::uint32_t partition) {
  return base::EngineError::storage(fmt::format("index partition {:02x} corrupt", partition));
}

base::Result<platform::File> open_partition(const std::filesystem::path& dir, std::uint32_t partition) {
  auto f = platform::File::open(storage_partition_file_path(dir, partition), platform::File::Mode::ReadOnly);
  if (!f) {
    return base::fail(base::EngineError::storage(
        fmt::format("index partition {:02x} unreadable: {}", partition, f.error().io_code().message())));
  }
  return f;
}

// A range read from the file's own header or directory is checked against the
// file's size before anything is allocated for it.
bool within_file(const platform::File& file, std::uint64_t offset, std::uint64_t len) {
  auto size = file.size();
  return size && offset <= *size && len <= *size - offset;
}

std::uint64_t slot_key(std::uint32_t partition, std::uint32_t page) {
  return static_cast<std::uint64_t>(partition) << 32 | page;
}

// Index of the last row whose first key is <= key, if any.
std::optional<std::size_t> last_page_at_or_before(const PartitionDirectory& dir, std::string_view key) {
  auto it = std::upper_bound(dir.begin(), dir.end(), key,
                             [](std::string_view k, const PartitionDirectoryRow& row) { return k < row.first_key; });
  if (it == dir.begin()) return std::nullopt;
  return static_cast<std::size_t>(it - dir.begin() - 1);
}

}  // namespace paged_index_detail

std::optional<Bytes> storage_prefix_upper_bound(std::string_view prefix) {
  Bytes bound(prefix);
  while (!bound.empty() && static_cast<std::uint8_t>(bound.back()) == 0xFF) bound.pop_back();
  if (bound.empty()) return std::nullopt;
  bound.back() = static_cast<char>(static_cast<std::uint8_t>(bound.back()) + 1);
  return bound;
}

std::shared_ptr<PagedIndex> PagedIndex::open(std::filesystem::path data_dir, IndexManifest manifest,
                                             std::size_t page_capacity) {
  if (manifest.partition_min_keys.size() != manifest.partition_count) return nullptr;
  auto min_keys = partition_index_decode_hex_keys(manifest.partition_min_keys);
  if (!min_keys) return nullptr;
  std::shared_ptr<PagedIndex> index(new PagedIndex());
  index->min_keys_ = std::move(*min_keys);
  index->dir_ = std::move(data_dir);
  index->manifest_ = std::move(manifest);
  index->capacity_ = std::max<std::size_t>(page_capacity, 1);
  return index;
}

std::uint64_t PagedIndex::page_reads() const {
  std::lock_guard lock(page_mu_);
  return page_reads_;
}

std::optional<std::uint32_t> PagedIndex::partition_for(std::string_view key) const {
  auto it = std::upper_bound(min_keys_.begin(), min_keys_.end(), key,
                             [](std::string_view k, const Bytes& m) { return k < m; });
  if (it == min_keys_.begin()) return std::nullopt;
  return static_cast<std::uint32_t>(it - min_keys_.begin() - 1);
}

base::Result<std::shared_ptr<const PartitionDirectory>> PagedIndex::directory(std::uint32_t partition) {
  {
    std::lock_guard lock(dir_mu_);
    if (auto it = dirs_.find(partition); it != dirs_.end()) return it->second;
  }
  auto file = paged_index_detail::open_partition(dir_, partition);
  if (!file) return base::fail(file.error());
  auto header = file->read_at(0, kPartitionHeaderLen);
  if (!header || !header->starts_with(kPartitionMagic) || read_u32_le(header->data() + 7) != kPartitionFormatVersion) {
    return base::fail(paged_index_detail::corrupt(partition));
  }
  const std::uint64_t dir_off = read_u64_le(header->data() + 11), dir_len = read_u32_le(header->data() + 19);
  if (!paged_index_detail::within_file(*file, dir_off, dir_len))
    return base::fail(paged_index_detail::corrupt(partition));
  auto bytes = file->read_at(dir_off, static_cast<std::size_t>(dir_len));
  if (!bytes || crc32_ieee(*bytes) != read_u32_le(header->data() + 23)) {
    return base::fail(paged_index_detail::corrupt(partition));
  }
  auto decoded = storage_partition_directory_decode(*bytes);
  if (!decoded) return base::fail(paged_index_detail::corrupt(partition));
  auto shared = std::make_shared<const PartitionDirectory>(std::move(*decoded));
  std::lock_guard lock(dir_mu_);
  dirs_[partition] = shared;
  return shared;
}

base::Result<std::shared_ptr<const PartitionPage>> PagedIndex::page(std::uint32_t partition, std::uint32_t page,
                                                                    const PartitionDirectoryRow& row) {
  const std::uint64_t key = paged_index_detail::slot_key(partition, page);
  {
    std::lock_guard lock(page_mu_);
    if (auto it = pages_.find(key); it != pages_.end()) {
      if (it->second != lru_.begin()) lru_.splice(lru_.begin(), lru_, it->second);
      return it->second->page;
    }
  }
  auto file = paged_index_detail::open_partition(dir_, partition);
  if (!file) return base::fail(file.error());
  if (!paged_index_detail::within_file(*file, row.offset, row.length)) {
    return base::fail(paged_index_detail::corrupt(partition));
  }
  auto bytes = file->read_at(row.offset, row.length);
  if (!bytes) return base::fail(paged_index_detail::corrupt(partition));
  auto decoded = storage_partition_page_decode(*bytes);
  if (!decoded) return base::fail(paged_index_detail::corrupt(partition));
  auto shared = std::make_shared<const PartitionPage>(std::move(*decoded));
  std::lock_guard lock(page_mu_);
  page_reads_ += 1;
  if (auto it = pages_.find(key); it != pages_.end()) {
    it->second->page = shared;
    lru_.splice(lru_.begin(), lru_, it->second);
    return shared;
  }
  if (pages_.size() >= capacity_) {
    pages_.erase(lru_.back().key);
    lru_.pop_back();
  }
  lru_.push_front(Slot{key, shared});
  pages_[key] = lru_.begin();
  return shared;
}

base::Result<std::optional<PartitionEntry>> PagedIndex::get(std::string_view key) {
  auto partition = partition_for(key);
  if (!partition) return std::optional<PartitionEntry>();
  auto dir = directory(*partition);
  if (!dir) return base::fail(dir.error());
  auto page_no = paged_index_detail::last_page_at_or_before(**dir, key);
  if (!page_no) return std::optional<PartitionEntry>();
  auto pg = page(*partition, static_cast<std::uint32_t>(*page_no), (**dir)[*page_no]);
  if (!pg) return base::fail(pg.error());
  const PartitionPage& entries = **pg;
  auto it = std::lower_bound(entries.begin(), entries.end(), key,
                             [](const auto& e, std::string_view k) { return std::string_view(e.first) < k; });
  if (it == entries.end() || it->first != key) return std::optional<PartitionEntry>();
  return std::optional<PartitionEntry>(it->second);
}

base::Result<PartitionPairs> PagedIndex::scan_prefix(std::string_view prefix) {
  PartitionPairs out;
  if (min_keys_.empty()) return out;
  const std::optional<Bytes> upper = storage_prefix_upper_bound(prefix);
  auto below_upper = [&](std::string_view k) { return !upper || k < std::string_view(*upper); };
  for (std::uint32_t part = partition_for(prefix).value_or(0); part < min_keys_.size(); ++part) {
    if (!below_upper(min_keys_[part])) break;
    auto dir = directory(part);
    if (!dir) return base::fail(dir.error());
    const PartitionDirectory& rows = **dir;
    for (std::size_t pg = paged_index_detail::last_page_at_or_before(rows, prefix).value_or(0); pg < rows.size();
         ++pg) {
      if (!below_upper(rows[pg].first_key)) break;
      auto entries = page(part, static_cast<std::uint32_t>(pg), rows[pg]);
      if (!entries) return base::fail(entries.error());
      for (const auto& e : **entries) {
        if (e.first.starts_with(prefix)) out.push_back(e);
      }
    }
  }
  return out;
}

}  // namespace quorvyn::storage
