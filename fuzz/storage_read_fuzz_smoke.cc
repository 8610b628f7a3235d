// A short, deterministic run of the storage readers' fuzz entry for `make test`:
// seeds built here with the encoders the engine writes with (frames of every
// shape, a segment, an index snapshot, partition pages, metadata texts), then a
// fixed number of byte-level mutations drawn from a fixed seed.
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "storage/engine_meta.h"
#include "storage/frame.h"
#include "storage/index_snapshot.h"
#include "storage/manifest.h"
#include "storage/partition_index.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace storage = quorvyn::storage;

constexpr int kStorageFuzzMutations = 3000;
constexpr std::size_t kStorageFuzzMaxLen = 8192;

std::vector<std::string> storage_fuzz_seeds() {
  using storage::RecordView;
  const RecordView put{std::string_view("db\0ns\0k1", 8), "value-one",    7, storage::kNoExpiry,
                       storage::DataModel::Document,      storage::kOpPut};
  const RecordView del{
      std::string_view("db\0ns\0k2", 8), {}, 0, storage::kNoExpiry, storage::DataModel::Document, storage::kOpDelete};
  const RecordView odd{std::string_view("db\0ns\0k3", 8), "x", 1, 99, storage::DataModel::CacheEntry, 9};
  const std::vector<RecordView> batch{put, del, odd};
  std::vector<std::string> seeds;
  const std::string single = *storage::encode_record_frame_v1(put);
  const std::string v1_batch = *storage::encode_batch_frame_v1(batch);
  const std::string v2_batch = storage::encode_batch_frame_v2(batch)->frame;
  seeds.push_back(single);
  seeds.push_back(v1_batch);
  seeds.push_back(v2_batch);
  const std::string segment = single + v2_batch + v1_batch + single;
  seeds.push_back(segment);
  seeds.push_back(segment.substr(0, segment.size() - 5));
  seeds.push_back(segment + std::string(40, '\0'));

  storage::IndexSnapshot snapshot;
  snapshot.segments = {1, 2};
  snapshot.active_segment = 2;
  snapshot.active_len = 4096;
  storage::IndexEntry entry;
  entry.segment = 2;
  entry.offset = 17;
  entry.frame_len = 60;
  entry.value_len = 9;
  snapshot
      .entries[std::string("\x04"
                           "db\0ns\0k1",
                           9)] = entry;
  seeds.push_back(storage::storage_index_snapshot_encode(snapshot));

  storage::PartitionPairs pairs;
  storage::PartitionEntry pe;
  pe.location.segment = 1;
  pe.location.frame_len = 40;
  pairs.emplace_back(std::string("\x04"
                                 "db\0ns\0k1",
                                 9),
                     pe);
  seeds.push_back(storage::storage_partition_page_encode(pairs, 0, pairs.size()));
  seeds.push_back(
      storage::storage_partition_directory_encode({storage::PartitionDirectoryRow{"\x04"
                                                                                  "db",
                                                                                  31, 60}}));

  seeds.push_back(storage::storage_manifest_to_json(storage::Manifest{1, {1, 2, 5}, 6}));
  seeds.push_back(storage::storage_encode_engine_meta(
      storage::EngineMeta{storage::kEngineAppendLogV2, 3, storage::kStorageProgramVersion, true, "ab", "cd", 2}));
  seeds.push_back(R"({"enabled": true, "min_bytes": 512})");
  seeds.push_back(std::string(600, '[') + std::string(600, ']'));
  return seeds;
}

std::string storage_fuzz_mutate(const std::vector<std::string>& seeds, std::mt19937_64& rng) {
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % (n == 0 ? 1 : n)); };
  std::string s = seeds[pick(seeds.size())];
  for (int step = 1 + static_cast<int>(pick(3)); step > 0; --step) {
    const std::size_t at = pick(s.size() + 1);
    switch (pick(5)) {
      case 0:  // flip one bit
        if (!s.empty()) s[pick(s.size())] ^= static_cast<char>(1u << pick(8));
        break;
      case 1:  // cut the tail
        s.resize(at);
        break;
      case 2:  // overwrite a run with zeros or 0xFF (lengths read as huge)
        for (std::size_t i = at, n = pick(9); i < s.size() && n > 0; ++i, --n) s[i] = pick(2) ? '\0' : '\xff';
        break;
      case 3: {  // splice in a piece of another seed
        const std::string& other = seeds[pick(seeds.size())];
        const std::size_t from = pick(other.size() + 1);
        s.insert(at, other.substr(from, pick(other.size() - from + 1)));
        break;
      }
      default:  // repeat a piece
        s.insert(at, s.substr(at, 1 + pick(16)));
    }
  }
  if (s.size() > kStorageFuzzMaxLen) s.resize(kStorageFuzzMaxLen);
  return s;
}

void storage_fuzz_run(const std::string& s) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

}  // namespace

int main() {
  const auto seeds = storage_fuzz_seeds();
  for (const auto& s : seeds) storage_fuzz_run(s);
  std::mt19937_64 rng(0x5709a6eULL);
  for (int i = 0; i < kStorageFuzzMutations; ++i) storage_fuzz_run(storage_fuzz_mutate(seeds, rng));
  std::printf("%zu seeds and %d mutations read\n", seeds.size(), kStorageFuzzMutations);
  return 0;
}
