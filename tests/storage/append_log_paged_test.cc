// Reads through the on-disk partition index: point reads via the locator,
// keys-off-heap scans over the on-disk base, the index-memory limit, and the
// bound on open segment descriptors.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "storage/append_log.h"
#include "storage/compaction.h"
#include "storage/engine_meta.h"
#include "storage/partition_index.h"
#include "test_util/temp_dir.h"

namespace quorvyn::storage {
namespace {

namespace fs = std::filesystem;

StorageKey pk(std::string k, std::string ns = "ns") {
  return StorageKey{"db", DataModel::CacheEntry, std::move(ns), std::move(k)};
}
StorageValue pv(std::string payload, std::optional<std::uint64_t> expires = std::nullopt) {
  return StorageValue{std::move(payload), 7, expires};
}

StorageOpenOptions paged_opts(const fs::path& dir, bool off_heap) {
  auto o = storage_open_options_default(dir);
  o.fsync = false;
  o.engine = kEngineAppendLogV2;
  o.index_keys_off_heap = off_heap;
  o.index_partition_count = 4;
  return o;
}

std::shared_ptr<AppendLogEngine> paged_open(StorageOpenOptions o) {
  auto e = storage_open_append_log(std::move(o));
  EXPECT_TRUE(e) << (e ? "" : e.error().message());
  return e ? *e : nullptr;
}

std::optional<std::string> read_get(AppendLogEngine& e, const std::string& k) {
  auto v = e.get(pk(k));
  EXPECT_TRUE(v) << (v ? "" : v.error().message());
  if (!v || !*v) return std::nullopt;
  return (*v)->payload;
}

std::optional<std::string> read_entry(AppendLogEngine& e, const std::string& k) {
  auto v = e.get_entry(pk(k));
  EXPECT_TRUE(v) << (v ? "" : v.error().message());
  if (!v || !*v) return std::nullopt;
  return (*v)->payload;
}

std::vector<std::string> scan_keys(AppendLogEngine& e, std::string_view prefix) {
  auto r = e.scan_prefix(prefix);
  EXPECT_TRUE(r) << (r ? "" : r.error().message());
  std::vector<std::string> out;
  if (r) {
    for (auto& [k, v] : *r) out.push_back(k.key + "=" + v.payload);
  }
  return out;
}

// Every page of a namespace scan, joined; the sources seen.
std::vector<std::string> scan_pages(AppendLogEngine& e, std::uint64_t limit, std::vector<ScanSource>* sources) {
  std::vector<std::string> out;
  NamespaceScanOptions o;
  o.limit = limit;
  for (int guard = 0; guard < 100; ++guard) {
    auto page = e.scan_namespace(DataModel::CacheEntry, "db", "ns", o);
    EXPECT_TRUE(page) << (page ? "" : page.error().message());
    if (!page) break;
    if (sources) sources->push_back(page->source);
    for (auto& [k, v] : page->items) out.push_back(k.key + "=" + v.payload);
    if (!page->next_after) break;
    o.after = page->next_after;
  }
  return out;
}

// A store of keys a..f (b deleted, e expired) closed cleanly, so the on-disk
// index is current at the next open.
void write_base_store(const fs::path& dir, bool off_heap) {
  auto e = paged_open(paged_opts(dir, off_heap));
  ASSERT_TRUE(e);
  for (std::string k : {"a", "b", "c", "d", "f"}) ASSERT_TRUE(e->put(pk(k), pv("v" + k)));
  ASSERT_TRUE(e->put(pk("e"), pv("ve", 1)));  // long expired
  ASSERT_TRUE(e->delete_key(pk("b")));
  ASSERT_TRUE(e->close());
}

TEST(AppendLogPagedTest, PointReadsGoThroughTheOnDiskIndexWhileItIsCurrent) {
  test_util::TempDir dir;
  write_base_store(dir.path(), false);
  auto e = paged_open(paged_opts(dir.path(), false));
  ASSERT_TRUE(e);
  ASSERT_TRUE(e->partition_index_in_use());
  EXPECT_FALSE(e->paged_index_stats().stale);

  EXPECT_EQ(read_entry(*e, "a"), "va");
  EXPECT_EQ(read_entry(*e, "f"), "vf");
  EXPECT_EQ(read_entry(*e, "b"), std::nullopt);  // deleted before the build
  EXPECT_EQ(read_entry(*e, "e"), std::nullopt);  // expired: absent, never an error
  EXPECT_EQ(read_entry(*e, "zz"), std::nullopt);
  EXPECT_EQ(e->locator_cache_entries(), 3u);  // a, e and f came from the on-disk index
  EXPECT_EQ(read_entry(*e, "a"), "va");       // locator-cache hit
  EXPECT_EQ(e->locator_cache_entries(), 3u);

  // One commit makes the on-disk index stale: point reads answer through the
  // resident index and see the new value, never the cached locator.
  ASSERT_TRUE(e->put(pk("a"), pv("va2")));
  EXPECT_EQ(read_entry(*e, "a"), "va2");
  ASSERT_TRUE(e->delete_key(pk("c")));
  EXPECT_EQ(read_entry(*e, "c"), std::nullopt);
  EXPECT_TRUE(e->paged_index_stats().stale);

  // A rebuild makes it current again and empties the locator cache.
  auto built = e->rebuild_paged_index();
  ASSERT_TRUE(built) << built.error().message();
  EXPECT_EQ(e->locator_cache_entries(), 0u);
  EXPECT_EQ(read_entry(*e, "a"), "va2");
  EXPECT_EQ(read_entry(*e, "c"), std::nullopt);
  EXPECT_EQ(e->locator_cache_entries(), 1u);

  // Without index_manifest.json the resident index answers.
  fs::remove(storage_index_manifest_path(dir.path()));
  EXPECT_EQ(read_entry(*e, "d"), "vd");
  EXPECT_EQ(e->locator_cache_entries(), 1u);
}

TEST(AppendLogPagedTest, NamespaceScanOfACurrentIndexIsServedFromIt) {
  test_util::TempDir dir;
  write_base_store(dir.path(), false);
  auto e = paged_open(paged_opts(dir.path(), false));
  ASSERT_TRUE(e);
  std::vector<ScanSource> sources;
  EXPECT_EQ(scan_pages(*e, 2, &sources), (std::vector<std::string>{"a=va", "c=vc", "d=vd", "f=vf"}));
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0], ScanSource::PagedIndex);
  ASSERT_TRUE(e->put(pk("g"), pv("vg")));
  sources.clear();
  EXPECT_EQ(scan_pages(*e, 0, &sources), (std::vector<std::string>{"a=va", "c=vc", "d=vd", "f=vf", "g=vg"}));
  EXPECT_EQ(sources, std::vector<ScanSource>{ScanSource::ResidentIndex});
}

TEST(AppendLogPagedTest, KeysOffHeapReadsMergeTheOnDiskBaseWithTheDelta) {
  test_util::TempDir dir;
  write_base_store(dir.path(), true);
  auto e = paged_open(paged_opts(dir.path(), true));
  ASSERT_TRUE(e);
  ASSERT_TRUE(e->keys_off_heap());
  EXPECT_EQ(e->live_index_keys(), 0u);  // every key lives in the on-disk index
  EXPECT_EQ(read_get(*e, "c"), "vc");
  EXPECT_EQ(read_get(*e, "b"), std::nullopt);
  EXPECT_EQ(read_get(*e, "e"), std::nullopt);
  EXPECT_FALSE(e->list_expired("", std::nullopt, 10).has_value());

  // Changes after the build: a delete hides a base key, a re-put shows its new
  // value, a new key joins.
  ASSERT_TRUE(e->delete_key(pk("c")));
  ASSERT_TRUE(e->put(pk("d"), pv("vd2")));
  ASSERT_TRUE(e->put(pk("b"), pv("vb2")));
  ASSERT_TRUE(e->put(pk("cc"), pv("vcc")));
  ASSERT_TRUE(e->put(pk("x", "other"), pv("vx")));
  std::vector<std::string> want{"a=va", "b=vb2", "cc=vcc", "d=vd2", "f=vf"};
  EXPECT_EQ(read_get(*e, "c"), std::nullopt);
  EXPECT_EQ(read_entry(*e, "c"), std::nullopt);
  EXPECT_EQ(read_entry(*e, "d"), "vd2");
  std::vector<ScanSource> sources;
  EXPECT_EQ(scan_pages(*e, 2, &sources), want);
  EXPECT_EQ(sources.size(), 3u);
  for (auto s : sources) EXPECT_EQ(s, ScanSource::PagedIndex);

  // Prefixes: empty (every live key of every namespace), all-0xFF, longer than every key.
  auto all = scan_keys(*e, "");
  EXPECT_EQ(all.size(), 6u);
  EXPECT_TRUE(scan_keys(*e, std::string(3, '\xff')).empty());
  EXPECT_TRUE(scan_keys(*e, storage_encode_key(pk("a")) + "zzzz").empty());
  EXPECT_EQ(scan_keys(*e, storage_encode_key(pk("c"))), (std::vector<std::string>{"cc=vcc"}));

  // Dropped without close: the next open replays the tail past the on-disk
  // index's position and sees the same state.
  e.reset();
  e = paged_open(paged_opts(dir.path(), true));
  ASSERT_TRUE(e);
  EXPECT_EQ(scan_pages(*e, 0, nullptr), want);
  EXPECT_EQ(read_get(*e, "c"), std::nullopt);

  // Without index_manifest.json the scans see only the delta minus the deletes.
  e.reset();
  e = paged_open(paged_opts(dir.path(), true));
  ASSERT_TRUE(e);
  ASSERT_TRUE(e->put(pk("h"), pv("vh")));
  fs::remove(storage_index_manifest_path(dir.path()));
  EXPECT_EQ(scan_pages(*e, 0, nullptr), std::vector<std::string>{"h=vh"});
}

TEST(AppendLogPagedTest, KeysOffHeapCompaction) {
  test_util::TempDir dir;
  write_base_store(dir.path(), true);
  auto e = paged_open(paged_opts(dir.path(), true));
  ASSERT_TRUE(e);
  ASSERT_TRUE(e->put(pk("d"), pv("vd2")));
  ASSERT_TRUE(e->delete_key(pk("a")));

  auto bounded = compact_bounded(*e, 1 << 20);
  ASSERT_FALSE(bounded);
  EXPECT_NE(bounded.error().message().find("bounded compaction is not available with index_keys_off_heap"),
            std::string::npos);
  EXPECT_FALSE(e->measure_space().disk_live.has_value());

  // The full pass re-derives the live set from the log: keys that exist only
  // in the on-disk index survive, deleted ones stay deleted.
  auto full = compact(*e);
  ASSERT_TRUE(full) << full.error().message();
  EXPECT_EQ(full->live_entries, 3u);
  std::vector<std::string> want{"c=vc", "d=vd2", "f=vf"};
  EXPECT_EQ(scan_pages(*e, 0, nullptr), want);
  EXPECT_EQ(read_get(*e, "a"), std::nullopt);
  EXPECT_EQ(read_entry(*e, "c"), "vc");
  EXPECT_FALSE(e->paged_index_stats().stale);
  ASSERT_TRUE(e->close());

  e = paged_open(paged_opts(dir.path(), true));
  ASSERT_TRUE(e);
  EXPECT_EQ(scan_pages(*e, 0, nullptr), want);
}

TEST(AppendLogPagedTest, IndexMemoryLimitCountsOnlyTheResidentDelta) {
  const std::string big(200 * 1024, 'v');
  for (bool off_heap : {false, true}) {
    SCOPED_TRACE(off_heap ? "keys off heap" : "resident keys");
    test_util::TempDir dir;
    auto o = paged_opts(dir.path(), off_heap);
    o.max_index_memory_mb = 1;
    auto e = paged_open(o);
    ASSERT_TRUE(e);
    ASSERT_TRUE(e->memory_limit_enforced());
    int accepted = 0;
    base::Status last;
    for (int i = 0; i < 20 && last; ++i) {
      last = e->put(pk("k" + std::to_string(i)), pv(big));
      if (last) ++accepted;
    }
    ASSERT_FALSE(last);
    EXPECT_TRUE(last.error().is_refused(base::StorageRefusalClass::CapacityRefused)) << last.error().message();
    EXPECT_EQ(accepted, 5);  // 5 x ~200 KiB fit in 1 MiB, the sixth does not
    // Deletes never consult the limit.
    EXPECT_TRUE(e->delete_key(pk("nope")));
    ASSERT_TRUE(e->close());

    e = paged_open(o);
    ASSERT_TRUE(e);
    // Off heap the reopened store keeps its keys on disk and accepts writes
    // again; with resident keys it is as full as before.
    EXPECT_EQ(static_cast<bool>(e->put(pk("more"), pv(big))), off_heap);
    EXPECT_EQ(read_get(*e, "k0"), big);
    EXPECT_EQ(read_entry(*e, "k4"), big);
  }
}

TEST(AppendLogPagedTest, SegmentDescriptorsAreCappedAndReopenedOnDemand) {
  test_util::TempDir dir;
  auto o = storage_open_options_default(dir.path());
  o.fsync = false;
  o.segment_max_bytes = 256;  // a few records per segment
  o.max_open_segment_files = 2;
  o.index_cache_entries = 1;  // the value cache cannot answer: reads go to the files
  auto e = paged_open(o);
  ASSERT_TRUE(e);
  const int n = 40;
  for (int i = 0; i < n; ++i) ASSERT_TRUE(e->put(pk("k" + std::to_string(i)), pv(std::string(60, 'a' + i % 26))));
  ASSERT_GT(e->manifest_copy().segments.size(), 5u);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(read_get(*e, "k" + std::to_string(i)), std::string(60, 'a' + i % 26));
      EXPECT_LE(e->open_segment_files(), 2u);
    }
  }
  EXPECT_EQ(scan_keys(*e, "").size(), static_cast<std::size_t>(n));
  EXPECT_EQ(e->open_segment_files(), 2u);
  auto full = compact(*e);
  ASSERT_TRUE(full) << full.error().message();
  EXPECT_EQ(read_get(*e, "k7"), std::string(60, 'a' + 7));
}

TEST(AppendLogPagedTest, ConcurrentReadersSeeWholeValuesWhileAWriterRewrites) {
  // A sharded value cache (many entries) with a small segment size: readers
  // race cache fills, evictions, segment rolls and descriptor reopening.
  test_util::TempDir dir;
  auto o = storage_open_options_default(dir.path());
  o.fsync = false;
  o.segment_max_bytes = 4096;
  o.max_open_segment_files = 3;
  o.index_cache_entries = 8192;
  o.value_cache_max_bytes = 4096;
  auto e = paged_open(o);
  ASSERT_TRUE(e);
  const int keys = 64;
  auto value_of = [](int k, int round) { return std::to_string(k) + ":" + std::string(40, 'a' + round % 26); };
  for (int k = 0; k < keys; ++k) ASSERT_TRUE(e->put(pk("k" + std::to_string(k)), pv(value_of(k, 0))));
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; ++t) {
    readers.emplace_back([&, t] {
      for (int i = 0; !stop.load(); ++i) {
        int k = (i * 7 + t) % keys;
        auto v = e->get(pk("k" + std::to_string(k)));
        // Every read is some whole value written for that key.
        if (!v || !*v || (*v)->payload.rfind(std::to_string(k) + ":", 0) != 0 ||
            (*v)->payload.size() != value_of(k, 0).size()) {
          bad.fetch_add(1);
        }
      }
    });
  }
  for (int round = 1; round < 30; ++round) {
    for (int k = 0; k < keys; ++k) ASSERT_TRUE(e->put(pk("k" + std::to_string(k)), pv(value_of(k, round))));
  }
  stop = true;
  for (auto& th : readers) th.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_LE(e->open_segment_files(), 3u);
  for (int k = 0; k < keys; ++k) EXPECT_EQ(read_get(*e, "k" + std::to_string(k)), value_of(k, 29));
}

}  // namespace
}  // namespace quorvyn::storage
