// Power-loss test: the engine runs over a RecordingFileSystem, which at a
// chosen changing call fixes the disk image a machine would come back with
// (only what was synced, or that plus torn appends) and fails every later call.
// The directory is then reopened from that image. It must open, hold every
// acknowledged write, and show the one write in flight at the cut either whole
// or not at all. Cuts land anywhere: inside appends, rolls, compactions,
// snapshot and partition-index writes, and open itself.
//
// `make test` runs a few hundred cuts; QUORVYN_POWER_CUTS sets the cuts per
// layout for a longer run (`make crash-test`).
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/recording_file_system.h"
#include "storage/append_log.h"
#include "storage/compaction.h"
#include "storage/manifest.h"
#include "storage/segment.h"
#include "test_util/temp_dir.h"

namespace quorvyn::storage {
namespace {

using platform::PowerCutMode;
using KeyState = std::map<std::string, std::optional<std::string>>;

constexpr int kPowerLossKeys = 24;

struct PowerLossLayout {
  const char* name;
  bool pre_metadata;  // a directory from before engine.json: version-1 frames
  bool encrypted;
  const char* engine;  // append-log-v2 keeps a partition index and index snapshots
  PowerCutMode mode;
};

const PowerLossLayout kPowerLossLayouts[] = {
    {"v2 frames, synced bytes only", false, false, kEngineAppendLogV1, PowerCutMode::SyncedOnly},
    {"v1 layout, torn appends", true, false, kEngineAppendLogV1, PowerCutMode::TornAppends},
    {"encrypted, torn appends", false, true, kEngineAppendLogV1, PowerCutMode::TornAppends},
    {"partition index and snapshots, synced bytes only", false, false, kEngineAppendLogV2, PowerCutMode::SyncedOnly},
};

int power_loss_cuts_per_layout() {
  if (const char* env = std::getenv("QUORVYN_POWER_CUTS")) return std::max(1, std::atoi(env));
  return 60;
}

StorageKey power_loss_key(const std::string& k) { return StorageKey{"db", DataModel::Document, "pl", k}; }

class PowerLossRun {
 public:
  PowerLossRun(const PowerLossLayout& layout, std::uint64_t seed)
      : layout_(layout), rng_(seed), dir_(tmp_.path() / "data"), scoped_(fs_) {}

  StorageOpenOptions options() const {
    auto o = storage_open_options_default(dir_);
    o.engine = layout_.engine;
    o.segment_max_bytes = 2048;  // rolls every few writes
    o.index_cache_entries = 64;
    o.index_snapshot_enabled = std::string_view(layout_.engine) == kEngineAppendLogV2;
    return o;
  }

  base::Result<std::shared_ptr<AppendLogEngine>> open() {
    auto e = storage_open_append_log(options(), key());
    if (e && options().index_snapshot_enabled) (*e)->set_index_snapshot_interval(5);
    return e;
  }

  std::optional<Bytes> key() const {
    if (!layout_.encrypted) return std::nullopt;
    return Bytes(32, '\x5a');
  }

  // Creates the directory before any cut: a crash while a directory is first
  // created leaves it unopened, which is a separate case.
  void create() {
    if (layout_.pre_metadata) {
      ASSERT_TRUE(platform::create_directories(dir_ / kSegmentsDirName));
      auto seg = platform::File::open(storage_segment_path(dir_, 1), platform::File::Mode::CreateTruncate);
      ASSERT_TRUE(seg);
      ASSERT_TRUE(storage_write_manifest(storage_default_manifest(), storage_manifest_path(dir_)));
    }
    auto e = open();
    ASSERT_TRUE(e) << e.error().message();
    ASSERT_TRUE((*e)->close());
  }

  std::string value_for(const std::string& k) {
    std::string v = fmt::format("{}:{}:", k, ++serial_);
    v.resize(v.size() + rng_() % 400, static_cast<char>('a' + serial_ % 26));
    return v;
  }

  std::string any_key() { return fmt::format("k{:02}", rng_() % kPowerLossKeys); }

  // One step of the workload. Returns false once a step failed; `in_flight`
  // then holds what that step would have changed.
  bool step(AppendLogEngine& e, KeyState& in_flight) {
    const auto roll = rng_() % 100;
    in_flight.clear();
    base::Status s;
    if (roll < 45) {
      std::string k = any_key();
      std::string v = value_for(k);
      in_flight[k] = v;
      s = e.put(power_loss_key(k), StorageValue{v, serial_, std::nullopt});
    } else if (roll < 60) {
      std::string k = any_key();
      in_flight[k] = std::nullopt;
      s = e.delete_key(power_loss_key(k));
    } else if (roll < 85) {
      std::vector<BatchOp> ops;
      for (auto n = 2 + rng_() % 4; n > 0; --n) {
        std::string k = any_key();
        if (rng_() % 3 == 0) {
          in_flight[k] = std::nullopt;
          ops.push_back(BatchOp::remove(power_loss_key(k)));
        } else {
          std::string v = value_for(k);
          in_flight[k] = v;
          ops.push_back(BatchOp::put(power_loss_key(k), StorageValue{v, serial_, std::nullopt}));
        }
      }
      s = e.commit_batch(std::move(ops));
    } else if (roll < 91) {
      auto r = e.run_full_compaction();
      if (!r) s = base::fail(r.error());
    } else if (roll < 97) {
      auto r = e.run_bounded_compaction(4096);
      if (!r) s = base::fail(r.error());
    } else {
      s = e.flush();
    }
    if (s) {
      for (auto& [k, v] : in_flight) acked_[k] = v;
      in_flight.clear();
    }
    return s.has_value();
  }

  KeyState read_all(AppendLogEngine& e) {
    KeyState out;
    for (int i = 0; i < kPowerLossKeys; ++i) {
      std::string k = fmt::format("k{:02}", i);
      auto v = e.get(power_loss_key(k));
      EXPECT_TRUE(v) << v.error().message();
      out[k] = v && *v ? std::optional<std::string>((*v)->payload) : std::nullopt;
    }
    return out;
  }

  KeyState with(const KeyState& base, const KeyState& change) {
    KeyState out = base;
    for (const auto& [k, v] : change) out[k] = v;
    return out;
  }

  void cut_and_check(int cut) {
    ASSERT_TRUE(fs_.start(dir_));
    fs_.cut_at(1 + rng_() % 120, layout_.mode, rng_());
    KeyState in_flight;
    {
      auto e = open();
      if (e) {
        for (int i = 0; i < 400 && step(**e, in_flight); ++i) {
        }
      }
      fs_.cut_now(layout_.mode, rng_());
    }  // the engine goes without close(), as a machine that lost power
    ASSERT_TRUE(fs_.restore_after_cut());

    KeyState before = with(KeyState{}, acked_);
    KeyState after = with(before, in_flight);
    auto e = open();
    ASSERT_TRUE(e) << layout_.name << ", cut " << cut << ": " << e.error().message();
    KeyState found = read_all(**e);
    for (int i = 0; i < kPowerLossKeys; ++i) {
      std::string k = fmt::format("k{:02}", i);
      before.try_emplace(k);
      after.try_emplace(k);
    }
    ASSERT_TRUE(found == before || found == after)
        << layout_.name << ", cut " << cut << ": the reopened store holds neither the acknowledged state nor it "
        << "plus the whole write in flight";
    acked_ = found;
    ASSERT_TRUE((*e)->close());
  }

 private:
  const PowerLossLayout& layout_;
  std::mt19937_64 rng_;
  test_util::TempDir tmp_;
  std::filesystem::path dir_;
  platform::RecordingFileSystem fs_;
  platform::ScopedFileSystem scoped_;
  KeyState acked_;
  std::uint64_t serial_ = 0;
};

TEST(PowerLossTest, AcknowledgedWritesSurviveEveryCut) {
  const int cuts = power_loss_cuts_per_layout();
  for (const auto& layout : kPowerLossLayouts) {
    const std::uint64_t seed = std::random_device{}();
    SCOPED_TRACE(fmt::format("{} (seed {})", layout.name, seed));
    PowerLossRun run(layout, seed);
    run.create();
    for (int cut = 0; cut < cuts && !HasFatalFailure(); ++cut) run.cut_and_check(cut);
  }
}

}  // namespace
}  // namespace quorvyn::storage
