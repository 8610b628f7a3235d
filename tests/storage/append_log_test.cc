#include "storage/append_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/fs.h"
#include "platform/thread.h"
#include "storage/frame.h"
#include "storage/manifest.h"
#include "storage/pin_table.h"
#include "storage/segment.h"
#include "test_util/temp_dir.h"

namespace quorvyn::storage {
namespace {

namespace fs = std::filesystem;

StorageKey ak(std::string k) { return StorageKey{"db", DataModel::CacheEntry, "ns", std::move(k)}; }
StorageValue av(std::string payload) { return StorageValue{std::move(payload), 1, std::nullopt}; }

StorageOpenOptions opts(const fs::path& dir, bool fsync = false) {
  auto o = storage_open_options_default(dir);
  o.fsync = fsync;
  return o;
}

std::shared_ptr<AppendLogEngine> open_ok(StorageOpenOptions o) {
  auto e = storage_open_append_log(std::move(o));
  EXPECT_TRUE(e) << (e ? "" : e.error().message());
  return e ? *e : nullptr;
}

base::EngineError injected_error() {
  return base::EngineError::io(std::make_error_code(std::errc::io_error), "Input/output error (injected)");
}

TEST(AppendLogTest, FreshDirectoryLayoutAndReopen) {
  test_util::TempDir tmp;
  fs::path dir = tmp.path() / "a" / "b";
  {
    auto e = open_ok(opts(dir));
    EXPECT_TRUE(e->writes_v2_batches());
    EXPECT_TRUE(e->commit_batch_is_durable_and_atomic());
    EXPECT_NE(e->pinned_keys(), nullptr);
    ASSERT_TRUE(e->put(ak("k1"), av("v1")));
    ASSERT_TRUE(e->commit_batch({BatchOp::put(ak("k2"), av("v2")), BatchOp::put(ak("k3"), av("v3"))}));
    ASSERT_TRUE(e->delete_key(ak("k3")));
    ASSERT_TRUE(e->close());
    EXPECT_EQ(e->put(ak("k4"), av("v4")).error().message(), "storage is closed");
    EXPECT_EQ((*e->get(ak("k1")))->payload, "v1");  // reads still answer after close
    EXPECT_TRUE(e->close());
    EXPECT_TRUE(e->commit_batch({}));  // an empty batch succeeds even when closed
  }
  EXPECT_TRUE(fs::exists(dir / "segments" / "0000000000000001.qlog"));
  auto manifest = storage_read_manifest(storage_manifest_path(dir));
  ASSERT_TRUE(manifest && *manifest);
  EXPECT_EQ(**manifest, storage_default_manifest());
  auto meta = storage_read_engine_meta(dir);
  EXPECT_EQ((*meta)->format_version, 3u);
  EXPECT_EQ((*meta)->engine, "append-log-v1");

  auto e = open_ok(opts(dir));
  EXPECT_EQ((*e->get(ak("k1")))->payload, "v1");
  EXPECT_EQ((*e->get(ak("k2")))->payload, "v2");
  EXPECT_FALSE(*e->get(ak("k3")));
  EXPECT_EQ(e->recovery_report().frames_applied, 3u);
  EXPECT_EQ(e->recovery_report().tombstones, 1u);
}

TEST(AppendLogTest, ManifestWithoutEngineJsonWritesVersionOneBatches) {
  test_util::TempDir tmp;
  ASSERT_TRUE(platform::create_directories(tmp.path() / "segments"));
  ASSERT_TRUE(storage_write_manifest(storage_default_manifest(), storage_manifest_path(tmp.path())));
  auto e = open_ok(opts(tmp.path()));
  EXPECT_FALSE(e->writes_v2_batches());
  EXPECT_FALSE(fs::exists(tmp.path() / "engine.json"));
  ASSERT_TRUE(e->commit_batch({BatchOp::put(ak("a"), av("1")), BatchOp::put(ak("b"), av("2"))}));
  e.reset();
  auto again = open_ok(opts(tmp.path()));
  EXPECT_EQ((*again->get_entry(ak("b")))->payload, "2");
}

TEST(AppendLogTest, SecondOpenIsRefusedWhileLockedAndFutureFormatIsRefused) {
  test_util::TempDir tmp;
  auto e = open_ok(opts(tmp.path()));
  auto second = storage_open_append_log(opts(tmp.path()));
  ASSERT_FALSE(second);
  std::string pid = std::to_string(platform::process_id());
  EXPECT_EQ(second.error().message().rfind("storage already open (lock at `" + (tmp.path() / "lock").string() +
                                               "`): held by live process pid " + pid,
                                           0),
            0u)
      << second.error().message();
  ASSERT_TRUE(e->close());
  e.reset();

  auto meta = **storage_read_engine_meta(tmp.path());
  meta.format_version = 4;
  ASSERT_TRUE(storage_write_engine_meta(tmp.path(), meta));
  auto refused = storage_open_append_log(opts(tmp.path()));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "`" + tmp.path().string() +
                                           "` declares storage format v4 but this build understands at most v3; "
                                           "refusing to modify it");
  // The refused open released the lock.
  auto o = opts(tmp.path());
  o.allow_future_format_version = true;
  EXPECT_TRUE(storage_open_append_log(o));
}

TEST(AppendLogTest, SegmentRollsOnlyWhenTheFrameDoesNotFit) {
  RecordView rv{"db\0ns\0key1", "value", 1, kNoExpiry, DataModel::CacheEntry, kOpPut};
  rv.key = std::string_view("db\0ns\0key1", 10);
  std::uint64_t frame_len = (*encode_record_frame_v1(rv)).size();
  for (std::uint64_t slack : {0, 1}) {
    test_util::TempDir tmp;
    auto o = opts(tmp.path());
    o.segment_max_bytes = 2 * frame_len - slack;
    auto e = open_ok(o);
    ASSERT_TRUE(e->put(ak("key1"), av("value")));
    ASSERT_TRUE(e->put(ak("key2"), av("value")));
    auto m = e->manifest_copy();
    if (slack == 0) {
      EXPECT_EQ(m.segments, (std::vector<std::uint64_t>{1}));  // exactly full: no roll
      EXPECT_EQ(e->active_length(), 2 * frame_len);
    } else {
      EXPECT_EQ(m.segments, (std::vector<std::uint64_t>{1, 2}));  // one byte short: rolled first
      EXPECT_EQ(e->active_length(), frame_len);
    }
    // A frame larger than a segment lands whole in a fresh segment.
    ASSERT_TRUE(e->put(ak("huge"), av(std::string(3 * frame_len, 'h'))));
    EXPECT_EQ(e->manifest_copy().segments.size(), slack == 0 ? 2u : 3u);
    ASSERT_TRUE(e->close());
    e.reset();
    auto again = open_ok(o);
    EXPECT_EQ((*again->get(ak("key1")))->payload, "value");
    EXPECT_EQ((*again->get(ak("huge")))->payload.size(), 3 * frame_len);
  }
}

TEST(AppendLogTest, ConcurrentCommittersShareOneFlush) {
  test_util::TempDir tmp;
  auto o = opts(tmp.path(), true);
  std::atomic<bool> armed{false};
  std::atomic<const AppendLogEngine*> engine_ptr{nullptr};
  o.fault_hook = [&](StorageFaultPoint p) -> base::Status {
    // The first leader waits until the second commit is appended behind it.
    if (p == StorageFaultPoint::GroupCommitLead && armed.exchange(false)) {
      for (int i = 0; i < 2000 && engine_ptr.load()->last_commit_sequence() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return {};
  };
  auto e = open_ok(o);
  engine_ptr = e.get();
  armed = true;
  std::thread a([&] { EXPECT_TRUE(e->put(ak("a"), av("1"))); });
  while (e->last_commit_sequence() < 1) std::this_thread::yield();
  std::thread b([&] { EXPECT_TRUE(e->put(ak("b"), av("2"))); });
  a.join();
  b.join();
  EXPECT_EQ(e->group_commit_flushes(), 1u);
  ASSERT_TRUE(e->put(ak("c"), av("3")));
  EXPECT_EQ(e->group_commit_flushes(), 2u);
}

TEST(AppendLogTest, FailedFsyncTripsTheLatchUntilReopen) {
  struct Case {
    const char* name;
    std::function<base::Status(AppendLogEngine&)> op;
    const char* barrier;
  };
  std::vector<Case> cases = {
      {"group commit", [](AppendLogEngine& e) { return e.put(ak("x"), av("1")); }, "group_commit"},
      {"flush", [](AppendLogEngine& e) { return e.flush(); }, "flush"},
      {"close", [](AppendLogEngine& e) { return e.close(); }, "close"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_util::TempDir tmp;
    std::atomic<bool> fail_sync{false};
    auto o = opts(tmp.path(), true);
    o.fault_hook = [&](StorageFaultPoint p) -> base::Status {
      if (p == StorageFaultPoint::SegmentSync && fail_sync.load()) return base::fail(injected_error());
      return {};
    };
    auto e = open_ok(o);
    ASSERT_TRUE(e->put(ak("before"), av("kept")));
    fail_sync = true;
    auto failed = c.op(*e);
    ASSERT_FALSE(failed);
    std::string expected = std::string("durability failure: the ") + c.barrier +
                           " barrier failed (Input/output error (injected)). This store can no longer vouch for what "
                           "is on disk, so it refuses every further read and write rather than serving an in-memory "
                           "index it cannot confirm. Close this handle and reopen the data directory: the log is "
                           "replayed on open and is the authority on what actually survived.";
    EXPECT_EQ(failed.error().message(), expected);
    fail_sync = false;
    auto later = e->get(ak("before"));
    ASSERT_FALSE(later);
    EXPECT_EQ(later.error().message(), expected);
    EXPECT_EQ(e->put(ak("y"), av("2")).error().message(), expected);
    EXPECT_FALSE(e->scan_prefix(""));
    EXPECT_TRUE(e->pinned_keys());
    (void)e->close();
    EXPECT_TRUE(e->close());
    e.reset();
    auto reopened = open_ok(opts(tmp.path(), true));
    EXPECT_EQ((*reopened->get(ak("before")))->payload, "kept");
    EXPECT_TRUE(reopened->put(ak("z"), av("3")));
  }
}

TEST(AppendLogTest, FailedAppendIsCutBackOrLatches) {
  test_util::TempDir tmp;
  std::atomic<int> fail_write{0}, fail_cut{0};
  auto o = opts(tmp.path());
  o.fault_hook = [&](StorageFaultPoint p) -> base::Status {
    if (p == StorageFaultPoint::SegmentWrite && fail_write.load()) return base::fail(injected_error());
    if (p == StorageFaultPoint::SegmentTruncate && fail_cut.load()) return base::fail(injected_error());
    return {};
  };
  auto e = open_ok(o);
  ASSERT_TRUE(e->put(ak("a"), av("1")));
  std::uint64_t len = e->active_length();
  fail_write = 1;
  auto failed = e->put(ak("b"), av("2"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), base::EngineError::Kind::Io);
  EXPECT_EQ(e->active_length(), len);
  EXPECT_FALSE(*e->get(ak("b")));
  fail_write = 0;
  ASSERT_TRUE(e->put(ak("c"), av("3")));  // no latch after a clean cut back

  fail_write = 1;
  fail_cut = 1;
  auto torn = e->put(ak("d"), av("4"));
  ASSERT_FALSE(torn);
  EXPECT_EQ(torn.error().message().rfind("append failed (Input/output error (injected)) and the segment could not be "
                                         "restored to its last known-good length (Input/output error (injected)); "
                                         "the active segment may hold a partial frame at offset ",
                                         0),
            0u);
  fail_write = 0;
  fail_cut = 0;
  EXPECT_EQ(e->get(ak("a")).error().message().rfind("durability failure: the append barrier failed", 0), 0u);
}

TEST(AppendLogTest, PinnedKeysRefuseOrdinaryWrites) {
  test_util::TempDir tmp;
  auto e = open_ok(opts(tmp.path()));
  auto pins = e->pinned_keys();
  ASSERT_FALSE(storage_pins_acquire(*pins, {storage_encode_key(ak("p"))}, "t1"));
  EXPECT_FALSE(e->put(ak("p"), av("x")));
  EXPECT_FALSE(e->delete_key(ak("p")));
  EXPECT_FALSE(e->commit_batch({BatchOp::put(ak("q"), av("x")), BatchOp::put(ak("p"), av("x"))}));
  EXPECT_FALSE(*e->get(ak("q")));
  {
    PinBypass bypass;
    EXPECT_TRUE(e->put(ak("p"), av("prepared")));
  }
  storage_pins_release(*pins, "t1");
  EXPECT_TRUE(e->put(ak("p"), av("y")));
}

TEST(AppendLogTest, TornTailIsCutOnOpen) {
  test_util::TempDir tmp;
  std::uint64_t good = 0;
  {
    auto e = open_ok(opts(tmp.path()));
    ASSERT_TRUE(e->put(ak("a"), av("1")));
    ASSERT_TRUE(e->put(ak("b"), av("2")));
    good = e->active_length();
    ASSERT_TRUE(e->close());
  }
  fs::path seg = storage_segment_path(tmp.path(), 1);
  {
    auto f = platform::File::open(seg, platform::File::Mode::Append);
    ASSERT_TRUE(f->write_all(std::string("GLVQ\x01\x00\x00", 7)));
  }
  auto e = open_ok(opts(tmp.path()));
  EXPECT_EQ(e->recovery_report().torn_tail_offset, good);
  EXPECT_EQ(fs::file_size(seg), good);
  EXPECT_EQ(e->active_length(), good);
  ASSERT_TRUE(e->put(ak("c"), av("3")));
  e.reset();
  auto again = open_ok(opts(tmp.path()));
  EXPECT_EQ((*again->get(ak("c")))->payload, "3");
  EXPECT_EQ(again->recovery_report().checksum_failures, 0u);
}

TEST(AppendLogTest, CorruptValueIsAnErrorNotAMissingKey) {
  test_util::TempDir tmp;
  auto e = open_ok(opts(tmp.path()));
  ASSERT_TRUE(e->put(ak("a"), av("payload")));
  ASSERT_TRUE(e->close());
  e.reset();
  e = open_ok(opts(tmp.path()));
  {
    auto f = platform::File::open(storage_segment_path(tmp.path(), 1), platform::File::Mode::ReadWrite);
    auto size = *f->size();
    ASSERT_TRUE(f->write_at(size - 1, "X"));  // flip the last value byte
  }
  auto r = e->get(ak("a"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message().rfind("quorvyn_storage: corrupt value at segment 1 offset 0", 0), 0u)
      << r.error().message();
}

}  // namespace
}  // namespace quorvyn::storage

namespace quorvyn::storage {
namespace {

TEST(AppendLogEncryptionTest, SealedAtRestAndKeyRules) {
  test_util::TempDir tmp;
  Bytes key(32, '\x42');
  {
    auto e = storage_open_append_log(opts(tmp.path()), key);
    ASSERT_TRUE(e) << e.error().message();
    EXPECT_TRUE((*e)->is_encrypted());
    ASSERT_TRUE((*e)->put(ak("secret"), av("plaintext-marker")));
    ASSERT_TRUE((*e)->commit_batch({BatchOp::put(ak("b"), av("batch-marker"))}));
    EXPECT_EQ((*(*e)->get(ak("secret")))->payload, "plaintext-marker");
    ASSERT_TRUE((*e)->close());
  }
  auto segment = *storage_segment_read_all(tmp.path(), 1);
  EXPECT_EQ(segment->find("plaintext-marker"), std::string::npos);
  EXPECT_TRUE((**storage_read_engine_meta(tmp.path())).encrypted);

  auto no_key = storage_open_append_log(opts(tmp.path()));
  ASSERT_FALSE(no_key);
  EXPECT_EQ(no_key.error().message(), "this data dir is encrypted; an encryption key is required to open it");
  EXPECT_FALSE(storage_open_append_log(opts(tmp.path()), Bytes(32, '\x43')));
  auto e = storage_open_append_log(opts(tmp.path()), key);
  ASSERT_TRUE(e) << e.error().message();
  EXPECT_EQ((*(*e)->get(ak("secret")))->payload, "plaintext-marker");
  EXPECT_EQ((*(*e)->get(ak("b")))->payload, "batch-marker");
  e->reset();

  test_util::TempDir plain;
  ASSERT_TRUE(storage_open_append_log(opts(plain.path())));
  auto refused = storage_open_append_log(opts(plain.path()), key);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(),
            "cannot enable encryption on an existing unencrypted data dir (encryption is new-data-dir only — create a "
            "fresh encrypted dir and migrate the data)");
}

}  // namespace
}  // namespace quorvyn::storage

namespace quorvyn::storage {
namespace {

TEST(AppendLogTest, WritesAfterADamagedActiveSegmentSurviveReopen) {
  test_util::TempDir tmp;
  {
    auto e = open_ok(opts(tmp.path()));
    ASSERT_TRUE(e->put(ak("a"), av("1")));
    ASSERT_TRUE(e->put(ak("b"), av("2")));
    ASSERT_TRUE(e->close());
  }
  {
    auto f = platform::File::open(storage_segment_path(tmp.path(), 1), platform::File::Mode::ReadWrite);
    ASSERT_TRUE(f->write_at(6, "\xAA"));  // the first frame's checksum no longer matches
  }
  // Open refuses the damage by default; the operator's override opens it
  // without the records behind the damage.
  EXPECT_FALSE(storage_open_append_log(opts(tmp.path())));
  auto damaged_ok = opts(tmp.path());
  damaged_ok.allow_checksum_failures = true;
  {
    auto e = open_ok(damaged_ok);
    EXPECT_EQ(e->recovery_report().checksum_failures, 1u);
    EXPECT_TRUE(e->recovery_report().rolled_past_corrupt_tail);
    EXPECT_EQ(e->manifest_copy().segments, (std::vector<std::uint64_t>{1, 2}));
    ASSERT_TRUE(e->put(ak("c"), av("3")));
    ASSERT_TRUE(e->close());
  }
  auto e = open_ok(damaged_ok);
  EXPECT_EQ((*e->get(ak("c")))->payload, "3");                        // not hidden behind the damaged frame
  EXPECT_GT(fs::file_size(storage_segment_path(tmp.path(), 1)), 0u);  // damaged bytes kept for inspection
}

}  // namespace
}  // namespace quorvyn::storage
