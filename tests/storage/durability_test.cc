// Damage that is refused instead of cut, and the faults each mended here: every
// row of the fault table is the failing case that showed the fault. Also the
// byte-flip table of an active segment, the refusals that leave every file as it
// was, and a reader that must never see a value whose put failed.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/file_system.h"
#include "storage/append_log.h"
#include "storage/compaction.h"
#include "storage/compression.h"
#include "storage/frame.h"
#include "storage/index_snapshot.h"
#include "storage/manifest.h"
#include "storage/memory_storage.h"
#include "storage/mvcc_store.h"
#include "storage/mvcc_txn.h"
#include "storage/partition_index.h"
#include "storage/segment.h"
#include "test_util/temp_dir.h"

namespace quorvyn::storage {
namespace {

namespace fs = std::filesystem;

StorageKey dk(const std::string& k) { return StorageKey{"db", DataModel::Document, "dur", k}; }
StorageValue dv(const std::string& v) { return StorageValue{v, 1, std::nullopt}; }

StorageOpenOptions dopts(const fs::path& dir) { return storage_open_options_default(dir); }

std::shared_ptr<AppendLogEngine> dopen(const StorageOpenOptions& o, std::optional<Bytes> key = std::nullopt) {
  auto e = storage_open_append_log(o, std::move(key));
  EXPECT_TRUE(e) << e.error().message();
  return e ? *e : nullptr;
}

std::string read_bytes(const fs::path& p) { return platform::read_file(p).value_or(std::string()); }

void write_bytes(const fs::path& p, std::string_view bytes) {
  auto f = platform::File::open(p, platform::File::Mode::CreateTruncate);
  ASSERT_TRUE(f);
  ASSERT_TRUE(f->write_all(bytes));
}

// Every file under `dir` but the lock file (rewritten by every open), with its bytes.
std::map<std::string, std::string> dir_files(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file() || e.path().filename() == "lock") continue;
    out[fs::relative(e.path(), dir).string()] = read_bytes(e.path());
  }
  return out;
}

std::optional<std::string> value_of(AppendLogEngine& e, const std::string& k) {
  auto v = e.get(dk(k));
  EXPECT_TRUE(v) << v.error().message();
  return v && *v ? std::optional<std::string>((*v)->payload) : std::nullopt;
}

// A directory from before engine.json: a manifest and an empty segment 1.
void make_pre_metadata_dir(const fs::path& dir) {
  ASSERT_TRUE(platform::create_directories(dir / kSegmentsDirName));
  write_bytes(storage_segment_path(dir, 1), "");
  ASSERT_TRUE(storage_write_manifest(storage_default_manifest(), storage_manifest_path(dir)));
}

// Appends raw bytes to the active segment of a closed directory.
void append_to_active(const fs::path& dir, std::string_view bytes) {
  auto m = storage_read_manifest(storage_manifest_path(dir));
  ASSERT_TRUE(m && *m);
  auto f = platform::File::open(storage_segment_path(dir, (*m)->active_segment()), platform::File::Mode::Append);
  ASSERT_TRUE(f);
  ASSERT_TRUE(f->write_all(bytes));
}

// Refusal of a damaged directory: names what it found, changes no file.
void expect_refused_untouched(const StorageOpenOptions& o, std::optional<Bytes> key, std::string_view needle) {
  auto before = dir_files(o.data_dir);
  auto e = storage_open_append_log(o, std::move(key));
  ASSERT_FALSE(e) << "opened a directory it should refuse";
  EXPECT_NE(e.error().message().find(needle), std::string::npos) << e.error().message();
  EXPECT_EQ(dir_files(o.data_dir), before) << "a refused open changed files";
}

// ---------------------------------------------------------------------------

TEST(DurabilityTest, ByteFlipsOfTheActiveSegmentAreKeptOrRefused) {
  test_util::TempDir tmp;
  const fs::path pristine = tmp.path() / "pristine";
  {
    auto e = dopen(dopts(pristine));
    for (const char* k : {"a", "b", "c"}) ASSERT_TRUE(e->put(dk(k), dv(fmt::format("value of {}", k))));
    ASSERT_TRUE(e->close());
  }
  const fs::path seg_rel = fs::relative(storage_segment_path(pristine, 1), pristine);
  const std::string segment = read_bytes(pristine / seg_rel);
  // Where the third (last) frame starts: only it may be cut as a torn tail.
  std::uint64_t last_frame = 0;
  for (std::size_t off = 0, n = 0; n < 3; ++n) {
    last_frame = off;
    off += storage_decode_frame(segment, off).frame_len;
  }
  int kept = 0, refused = 0, torn = 0;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    SCOPED_TRACE(fmt::format("byte {} flipped", i));
    const fs::path dir = tmp.path() / fmt::format("flip{}", i);
    fs::copy(pristine, dir, fs::copy_options::recursive);
    std::string damaged = segment;
    damaged[i] = static_cast<char>(damaged[i] ^ 0xFF);
    write_bytes(dir / seg_rel, damaged);
    auto before = dir_files(dir);
    auto e = storage_open_append_log(dopts(dir));
    if (!e) {
      ++refused;
      EXPECT_NE(e.error().message().find("storage recovery found damage"), std::string::npos) << e.error().message();
      EXPECT_EQ(dir_files(dir), before);
      continue;
    }
    const auto size = fs::file_size(dir / seg_rel);
    if (value_of(**e, "a") && value_of(**e, "b") && value_of(**e, "c") == "value of c") {
      ++kept;
      EXPECT_EQ(size, segment.size());
      continue;
    }
    // Only a frame that runs past the end of the file is a torn tail, and only
    // that frame is cut; its bytes are kept beside the segment.
    ++torn;
    EXPECT_GE(i, last_frame);
    EXPECT_EQ(size, last_frame);
    EXPECT_EQ(value_of(**e, "a"), "value of a");
    EXPECT_EQ(value_of(**e, "b"), "value of b");
    EXPECT_EQ(read_bytes(fs::path(dir / seg_rel).concat(fmt::format(".torn-{}", last_frame))),
              damaged.substr(last_frame));
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(torn, 0);
  RecordProperty("kept", kept);
}

TEST(DurabilityTest, MissingFilesAreRefusedAndNothingIsRewritten) {
  const Bytes key(32, '\x11');
  struct Case {
    const char* name;
    bool encrypted;
    std::function<void(const fs::path&)> damage;
    std::vector<std::optional<Bytes>> keys;  // opens tried
    const char* needle;
  };
  const std::vector<Case> cases = {
      {"manifest removed",
       false,
       [](const fs::path& d) { fs::remove(storage_manifest_path(d)); },
       {std::nullopt},
       "has segment files but no manifest"},
      {"engine.json removed from an encrypted directory",
       true,
       [](const fs::path& d) { fs::remove(d / "engine.json"); },
       {key, std::nullopt},
       "no engine.json"},
      {"sealed segment removed",
       false,
       [](const fs::path& d) { fs::remove(storage_segment_path(d, 1)); },
       {std::nullopt},
       "segment file(s) listed in the manifest are missing (1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_util::TempDir tmp;
    auto o = dopts(tmp.path() / "d");
    o.segment_max_bytes = 256;
    std::optional<Bytes> open_key = c.encrypted ? std::optional<Bytes>(key) : std::nullopt;
    {
      auto e = dopen(o, open_key);
      for (int i = 0; i < 12; ++i) ASSERT_TRUE(e->put(dk(fmt::format("k{}", i)), dv(std::string(40, 'v'))));
      std::vector<BatchOp> ops{BatchOp::put(dk("b1"), dv("1")), BatchOp::put(dk("b2"), dv("2"))};
      ASSERT_TRUE(e->commit_batch(std::move(ops)));
      ASSERT_GT(e->manifest_copy().segments.size(), 2u);
      ASSERT_TRUE(e->close());
    }
    c.damage(o.data_dir);
    for (const auto& k : c.keys) expect_refused_untouched(o, k, c.needle);
  }
}

TEST(DurabilityTest, ReaderNeverSeesAPutWhoseFlushFailed) {
  test_util::TempDir tmp;
  std::atomic<bool> fail_sync{false};
  auto o = dopts(tmp.path());
  o.fault_hook = [&](StorageFaultPoint p) -> base::Status {
    if (p == StorageFaultPoint::SegmentSync && fail_sync.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));  // a slow, failing disk
      return base::fail(base::EngineError::io(std::make_error_code(std::errc::io_error), "injected"));
    }
    return {};
  };
  auto e = dopen(o);
  ASSERT_TRUE(e->put(dk("k"), dv("durable")));
  std::atomic<bool> done{false};
  std::atomic<int> seen_bad{0}, reads{0};
  std::thread reader([&] {
    while (!done.load()) {
      auto v = e->get(dk("k"));
      reads.fetch_add(1);
      if (v && *v && (*v)->payload != "durable") seen_bad.fetch_add(1);
    }
  });
  while (reads.load() == 0) std::this_thread::yield();
  fail_sync = true;
  EXPECT_FALSE(e->put(dk("k"), dv("never durable")));
  done = true;
  reader.join();
  EXPECT_EQ(seen_bad.load(), 0);
}

// ---------------------------------------------------------------------------
// The fault table.

// Largest single read any file handle asked for.
class ReadSizeWatch final : public platform::FileSystem {
 public:
  std::atomic<std::size_t> largest{0};
  platform::FileSystem& base = platform::posix_file_system();
  base::Result<int> open(const fs::path& p, platform::FileOpenMode m) override { return base.open(p, m); }
  void close(int fd) override { base.close(fd); }
  base::Status append(int fd, const fs::path& p, std::string_view d) override { return base.append(fd, p, d); }
  base::Status write_at(int fd, const fs::path& p, std::uint64_t o, std::string_view d) override {
    return base.write_at(fd, p, o, d);
  }
  base::Result<std::size_t> read_at(int fd, const fs::path& p, std::uint64_t o, char* out, std::size_t n) override {
    if (n > largest.load()) largest = n;
    return base.read_at(fd, p, o, out, n);
  }
  base::Result<std::uint64_t> size(int fd, const fs::path& p) override { return base.size(fd, p); }
  base::Status truncate(int fd, const fs::path& p, std::uint64_t n) override { return base.truncate(fd, p, n); }
  base::Status sync(int fd, const fs::path& p, bool d) override { return base.sync(fd, p, d); }
  base::Result<int> duplicate(int fd, const fs::path& p) override { return base.duplicate(fd, p); }
  base::Status rename(const fs::path& a, const fs::path& b) override { return base.rename(a, b); }
  base::Result<bool> remove(const fs::path& p) override { return base.remove(p); }
  base::Result<std::vector<std::string>> list(const fs::path& d) override { return base.list(d); }
  base::Status sync_directory(const fs::path& d) override { return base.sync_directory(d); }
  base::Status create_directories(const fs::path& d) override { return base.create_directories(d); }
  bool exists(const fs::path& p) override { return base.exists(p); }
};

void fault_length_flip_in_old_frame(const fs::path& dir) {
  make_pre_metadata_dir(dir);
  {
    auto e = dopen(dopts(dir));
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(e->put(dk(fmt::format("k{}", i)), dv(std::string(900, 'x'))));
    ASSERT_TRUE(e->run_full_compaction());
    ASSERT_TRUE(e->put(dk("after"), dv("acknowledged")));
    ASSERT_TRUE(e->close());
  }
  auto m = *storage_read_manifest(storage_manifest_path(dir));
  const fs::path active = storage_segment_path(dir, m->active_segment());
  std::string bytes = read_bytes(active);
  const std::size_t size = bytes.size();
  bytes[9 + 10 + 3] ^= 0x40;  // the high byte of the first frame's key length
  write_bytes(active, bytes);
  expect_refused_untouched(dopts(dir), std::nullopt, "failed their checksum");
  auto o = dopts(dir);
  o.allow_checksum_failures = true;  // the operator's override still never cuts
  auto e = dopen(o);
  ASSERT_TRUE(e);
  ASSERT_TRUE(e->close());
  EXPECT_EQ(fs::file_size(active), size);
}

void fault_missing_manifest(const fs::path& dir) {
  {
    auto e = dopen(dopts(dir));
    ASSERT_TRUE(e->put(dk("k"), dv("v")));
    ASSERT_TRUE(e->close());
  }
  const std::size_t size = fs::file_size(storage_segment_path(dir, 1));
  fs::remove(storage_manifest_path(dir));
  expect_refused_untouched(dopts(dir), std::nullopt, "has segment files but no manifest");
  EXPECT_EQ(fs::file_size(storage_segment_path(dir, 1)), size);
  // engine.json alone also marks a directory that exists.
  fs::remove(storage_segment_path(dir, 1));
  expect_refused_untouched(dopts(dir), std::nullopt, "has engine.json but no manifest");
}

void fault_encrypted_without_engine_json(const fs::path& dir) {
  const Bytes key(32, '\x22');
  {
    auto e = dopen(dopts(dir), key);
    ASSERT_TRUE(e->put(dk("k"), dv("secret")));
    ASSERT_TRUE(e->close());
  }
  fs::remove(dir / "engine.json");
  // Only single puts: the frames alone look like the pre-engine.json layout,
  // but a key says the directory was created encrypted.
  expect_refused_untouched(dopts(dir), key, "no engine.json");
}

void fault_preserved_frame_brings_back_deleted_key(const fs::path& dir) {
  for (bool bounded : {false, true}) {
    SCOPED_TRACE(bounded ? "bounded" : "full");
    const fs::path d = dir / (bounded ? "bounded" : "full");
    auto o = dopts(d);
    o.segment_max_bytes = 512;
    { ASSERT_TRUE(dopen(o)->close()); }
    const std::string fkey = std::string("db\0dur\0ghost", 12);
    std::vector<RecordView> mixed{
        RecordView{fkey, "back from the dead", 1, kNoExpiry, DataModel::Document, kOpPut},
        RecordView{std::string_view("db\0dur\0other", 12), "?", 1, kNoExpiry, DataModel::Document, 9}};
    append_to_active(d, *encode_batch_frame_v1(mixed));
    auto e = dopen(o);
    ASSERT_EQ(value_of(*e, "ghost"), "back from the dead");
    ASSERT_TRUE(e->delete_key(dk("ghost")));
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(e->put(dk(fmt::format("fill{}", i)), dv(std::string(100, 'f'))));
    if (bounded) {
      ASSERT_TRUE(e->run_bounded_compaction(1 << 20));
    } else {
      ASSERT_TRUE(e->run_full_compaction());
    }
    ASSERT_TRUE(e->close());
    e = dopen(o);
    EXPECT_EQ(value_of(*e, "ghost"), std::nullopt);
    EXPECT_EQ(e->recovery_report().unknown_ops, 1u);
    ASSERT_TRUE(e->close());
  }
}

void fault_zero_filled_tail(const fs::path& dir) {
  {
    auto e = dopen(dopts(dir));
    ASSERT_TRUE(e->put(dk("k"), dv("v")));
    ASSERT_TRUE(e->close());
  }
  const std::size_t size = fs::file_size(storage_segment_path(dir, 1));
  append_to_active(dir, std::string(4096, '\0'));
  auto e = dopen(dopts(dir));
  EXPECT_EQ(fs::file_size(storage_segment_path(dir, 1)), size);
  EXPECT_EQ(value_of(*e, "k"), "v");
  EXPECT_TRUE(compact(*e)) << "a torn tail must not block compaction";
}

void fault_close_after_latch(const fs::path& dir) {
  auto o = dopts(dir);
  o.engine = kEngineAppendLogV2;
  o.index_snapshot_enabled = true;
  {
    auto e = dopen(o);
    ASSERT_TRUE(e->put(dk("k"), dv("v")));
    ASSERT_TRUE(e->close());
  }
  ASSERT_TRUE(fs::exists(storage_index_snapshot_path(dir)));
  ASSERT_TRUE(fs::exists(storage_index_manifest_path(dir)));
  std::atomic<int> failures{1};
  o.fault_hook = [&](StorageFaultPoint p) -> base::Status {
    if (p == StorageFaultPoint::SegmentSync && failures.fetch_sub(1) > 0) {
      return base::fail(base::EngineError::io(std::make_error_code(std::errc::io_error), "injected"));
    }
    return {};
  };
  auto e = dopen(o);
  EXPECT_FALSE(e->put(dk("k2"), dv("v2")));
  EXPECT_TRUE(e->close());
  EXPECT_FALSE(fs::exists(storage_index_snapshot_path(dir)));
  EXPECT_FALSE(fs::exists(storage_index_manifest_path(dir)));
}

void fault_visible_before_durable(const fs::path& dir) {
  std::atomic<AppendLogEngine*> engine{nullptr};
  std::optional<std::string> seen_by_reader = "not read";
  auto o = dopts(dir);
  o.fault_hook = [&](StorageFaultPoint p) -> base::Status {
    if (p == StorageFaultPoint::GroupCommitLead && engine.load() != nullptr) {
      seen_by_reader = value_of(*engine.load(), "k");  // between append and flush
    }
    if (p == StorageFaultPoint::SegmentSync && engine.load() != nullptr) {
      return base::fail(base::EngineError::io(std::make_error_code(std::errc::io_error), "injected"));
    }
    return {};
  };
  auto e = dopen(o);
  engine = e.get();
  EXPECT_FALSE(e->put(dk("k"), dv("never durable")));
  EXPECT_EQ(seen_by_reader, std::nullopt);
}

void fault_partition_lengths_unchecked(const fs::path& dir) {
  auto o = dopts(dir);
  o.engine = kEngineAppendLogV2;
  o.index_partition_count = 1;
  {
    auto e = dopen(o);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(e->put(dk(fmt::format("k{}", i)), dv("v")));
    ASSERT_TRUE(e->close());
  }
  const fs::path part = storage_partition_file_path(dir, 0);
  std::string bytes = read_bytes(part);
  ASSERT_GT(bytes.size(), 23u);
  bytes[19] = bytes[20] = bytes[21] = '\xff';  // the directory length: 0x..FFFFFF bytes
  bytes[22] = '\x44';
  write_bytes(part, bytes);
  ReadSizeWatch watch;
  platform::ScopedFileSystem scoped(watch);
  auto e = dopen(o);
  auto v = e->get_entry(dk("k3"));
  EXPECT_LE(watch.largest.load(), std::size_t{1} << 20) << "a length from the file was allocated unchecked";
  if (v) {
    EXPECT_TRUE(*v);
  }
}

void fault_refresh_drops_reads(const fs::path&) {
  auto store = MvccStore::create(std::make_shared<MemoryStorage>());
  auto txn = storage_mvcc_begin(store);
  storage_mvcc_txn_track_reads(*txn);
  ASSERT_TRUE(txn->get(dk("k")));
  auto other = storage_mvcc_begin(store);
  ASSERT_TRUE(other->put(dk("k"), dv("changed")));
  ASSERT_TRUE(storage_mvcc_commit(other));
  EXPECT_FALSE(storage_mvcc_txn_refresh_snapshot(*txn)) << "a refresh would drop the read of k from validation";
  ASSERT_TRUE(txn->put(dk("w"), dv("1")));
  EXPECT_FALSE(storage_mvcc_commit(txn)) << "a stale read committed";
}

void fault_deep_metadata(const fs::path& dir) {
  { ASSERT_TRUE(dopen(dopts(dir))->close()); }
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  write_bytes(storage_manifest_path(dir), deep);
  auto e = storage_open_append_log(dopts(dir));
  ASSERT_FALSE(e);
  EXPECT_NE(e.error().message().find("bad manifest"), std::string::npos) << e.error().message();
  EXPECT_FALSE(storage_index_manifest_parse(deep));
  write_bytes(dir / "compression.json", std::string(100000, '{'));
  EXPECT_FALSE(storage_read_compression_mode(dir));
  const std::string deep_object = "{\"engine\":" + deep + "}";
  EXPECT_FALSE(storage_parse_engine_meta(deep_object));
}

void fault_keys_behind_damage_read_absent(const fs::path& dir) {
  auto o = dopts(dir);
  o.segment_max_bytes = 300;
  {
    auto e = dopen(o);
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(e->put(dk(fmt::format("k{}", i)), dv(std::string(100, 'v'))));
    ASSERT_TRUE(e->close());
  }
  std::string bytes = read_bytes(storage_segment_path(dir, 1));
  bytes[6] ^= 0x01;  // the first frame's checksum
  write_bytes(storage_segment_path(dir, 1), bytes);
  expect_refused_untouched(o, std::nullopt, "storage recovery found damage");
}

struct FaultCase {
  const char* name;
  void (*run)(const fs::path& dir);
};

const FaultCase kFaultCases[] = {
    {"1: a flipped length in an old frame of the active segment is damage, not a torn tail",
     fault_length_flip_in_old_frame},
    {"2: a missing manifest is refused, not taken for a new directory", fault_missing_manifest},
    {"3: an encrypted directory without engine.json is refused, not read as plaintext",
     fault_encrypted_without_engine_json},
    {"4: a preserved frame does not bring back a key deleted later", fault_preserved_frame_brings_back_deleted_key},
    {"5: a zero-filled tail is a torn tail, not damage", fault_zero_filled_tail},
    {"6: close after the latch leaves no index that skips the replay", fault_close_after_latch},
    {"7: a put is not visible before its flush", fault_visible_before_durable},
    {"8: lengths in partition files are checked before reading", fault_partition_lengths_unchecked},
    {"9: a read-tracking transaction keeps its reads across refresh", fault_refresh_drops_reads},
    {"10: deeply nested metadata is a bad file, not a stack overflow", fault_deep_metadata},
    {"11: keys behind damage are refused at open, not read as absent", fault_keys_behind_damage_read_absent},
};

TEST(DurabilityTest, EachFaultIsMended) {
  for (const auto& c : kFaultCases) {
    SCOPED_TRACE(c.name);
    test_util::TempDir tmp;
    c.run(tmp.path() / "d");
  }
}

}  // namespace
}  // namespace quorvyn::storage
