// The append-log engine side by side with RocksDB and LevelDB (when they were
// found at configure time) on the same workloads, each engine with its default
// settings and durable writes:
//   put_sync_1t / put_sync_8t   N puts of 16-byte keys and 100-byte values, each
//                               durable before it returns, from 1 and 8 threads
//   get_random_1t / _8t         random point reads of a warm store
//   scan_prefix_1000            prefix scans that each return 1000 rows
//   reopen                      time to open a store of about M MiB after a clean close
// Sizes: QUORVYN_BENCH_PUTS (N, default 1000000; each put waits for a flush to
// stable storage, so a slow disk wants fewer), QUORVYN_BENCH_KEYS (rows of the warm
// store, default 1000000), QUORVYN_BENCH_READS (default 1000000), QUORVYN_BENCH_SCANS
// (default 1000), QUORVYN_BENCH_REOPEN_MB (M, default 1024); QUORVYN_BENCH_DIR is
// where the stores go (default: the temp directory). Every workload runs once per engine; a table of ops/s and the
// ratio against each other engine is printed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "storage/append_log.h"

#if QUORVYN_HAVE_ROCKSDB
#include <rocksdb/db.h>
#include <rocksdb/options.h>
#include <rocksdb/write_batch.h>
#endif
#if QUORVYN_HAVE_LEVELDB
#include <leveldb/db.h>
#include <leveldb/options.h>
#include <leveldb/write_batch.h>
#endif

namespace {

namespace qs = quorvyn::storage;

std::uint64_t compare_env(const char* name, std::uint64_t fallback) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return fallback;
  return std::strtoull(v, nullptr, 10);
}

class CompareDir {
 public:
  CompareDir() {
    const char* base = std::getenv("QUORVYN_BENCH_DIR");
    std::filesystem::path root = base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
    std::string tmpl = (root / "quorvyn-compare-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    path_ = tmpl;
  }
  ~CompareDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The 16-byte key of row i: zero-padded decimal, so the first 13 bytes name a
// group of 1000 consecutive rows (the prefix-scan unit).
std::string compare_key(std::uint64_t i) { return fmt::format("{:016}", i); }

// 100 bytes that do not compress, different per row.
std::string compare_value(std::uint64_t i) {
  std::mt19937_64 rng(i * 0x9E3779B97F4A7C15ull + 1);
  std::string v(100, '\0');
  for (std::size_t j = 0; j < v.size(); j += 8) {
    std::uint64_t r = rng();
    std::memcpy(v.data() + j, &r, std::min<std::size_t>(8, v.size() - j));
  }
  return v;
}

// A permutation of [0, n) that is cheap to compute: rows are not written in key order.
std::uint64_t compare_scramble(std::uint64_t i, std::uint64_t n) {
  return static_cast<std::uint64_t>((static_cast<unsigned __int128>(i) * 2654435761ull) % n);
}

// One key/value store under test.
class CompareKv {
 public:
  virtual ~CompareKv() = default;
  virtual bool put_sync(const std::string& key, const std::string& value) = 0;
  // Bulk load without a durable wait per row (one durable batch at the end is enough).
  virtual bool load(const std::vector<std::pair<std::string, std::string>>& rows) = 0;
  virtual bool get(const std::string& key, std::string* value) = 0;
  virtual std::size_t scan(const std::string& prefix) = 0;
};

class QuorvynKv final : public CompareKv {
 public:
  static std::unique_ptr<CompareKv> open(const std::filesystem::path& dir) {
    auto o = qs::storage_open_options_default(dir);
    o.fsync = true;
    o.index_snapshot_enabled = true;  // close writes index.snapshot; open loads it
    auto e = qs::storage_open_append_log(o);
    if (!e) {
      std::fprintf(stderr, "quorvyn open failed: %s\n", e.error().message().c_str());
      return nullptr;
    }
    auto kv = std::make_unique<QuorvynKv>();
    kv->engine_ = std::move(*e);
    return kv;
  }
  ~QuorvynKv() override {
    if (engine_) (void)engine_->close();
  }
  bool put_sync(const std::string& key, const std::string& value) override {
    return engine_->put(row(key), qs::StorageValue{value, 1, std::nullopt}).has_value();
  }
  bool load(const std::vector<std::pair<std::string, std::string>>& rows) override {
    std::vector<qs::BatchOp> ops;
    ops.reserve(rows.size());
    for (const auto& [k, v] : rows) ops.push_back(qs::BatchOp::put(row(k), qs::StorageValue{v, 1, std::nullopt}));
    return engine_->commit_batch(std::move(ops)).has_value();
  }
  bool get(const std::string& key, std::string* value) override {
    auto v = engine_->get(row(key));
    if (!v || !*v) return false;
    *value = std::move((*v)->payload);
    return true;
  }
  std::size_t scan(const std::string& prefix) override {
    auto rows = engine_->scan_prefix(prefix_bytes_ + prefix);
    return rows ? rows->size() : 0;
  }

 private:
  static qs::StorageKey row(const std::string& key) {
    return qs::StorageKey{"db", qs::DataModel::CacheEntry, "kv", key};
  }
  std::shared_ptr<qs::AppendLogEngine> engine_;
  std::string prefix_bytes_ = qs::storage_encode_namespace_prefix(qs::DataModel::CacheEntry, "db", "kv");
};

// RocksDB and LevelDB share one API shape; `Api` names the library's types.
template <typename Api>
class LsmKv final : public CompareKv {
 public:
  static std::unique_ptr<CompareKv> open(const std::filesystem::path& dir) {
    typename Api::Options o;
    o.create_if_missing = true;
    typename Api::DB* db = nullptr;
    auto s = Api::DB::Open(o, dir.string(), &db);
    if (!s.ok()) {
      std::fprintf(stderr, "%s open failed: %s\n", Api::kName, s.ToString().c_str());
      return nullptr;
    }
    auto kv = std::make_unique<LsmKv>();
    kv->db_.reset(db);
    return kv;
  }
  bool put_sync(const std::string& key, const std::string& value) override {
    return db_->Put(sync_writes(), key, value).ok();
  }
  bool load(const std::vector<std::pair<std::string, std::string>>& rows) override {
    typename Api::WriteBatch b;
    for (const auto& [k, v] : rows) b.Put(k, v);
    return db_->Write(sync_writes(), &b).ok();
  }
  bool get(const std::string& key, std::string* value) override {
    return db_->Get(typename Api::ReadOptions(), key, value).ok();
  }
  std::size_t scan(const std::string& prefix) override {
    std::unique_ptr<typename Api::Iterator> it(db_->NewIterator(typename Api::ReadOptions()));
    std::size_t n = 0;
    for (it->Seek(prefix); it->Valid() && it->key().starts_with(prefix); it->Next()) {
      benchmark::DoNotOptimize(it->value().data());
      ++n;
    }
    return n;
  }

 private:
  static typename Api::WriteOptions sync_writes() {
    typename Api::WriteOptions w;
    w.sync = true;
    return w;
  }
  std::unique_ptr<typename Api::DB> db_;
};

#if QUORVYN_HAVE_ROCKSDB
struct RocksApi {
  static constexpr const char* kName = "rocksdb";
  using DB = rocksdb::DB;
  using Options = rocksdb::Options;
  using WriteOptions = rocksdb::WriteOptions;
  using ReadOptions = rocksdb::ReadOptions;
  using WriteBatch = rocksdb::WriteBatch;
  using Iterator = rocksdb::Iterator;
};
using RocksKv = LsmKv<RocksApi>;
#endif

#if QUORVYN_HAVE_LEVELDB
struct LevelApi {
  static constexpr const char* kName = "leveldb";
  using DB = leveldb::DB;
  using Options = leveldb::Options;
  using WriteOptions = leveldb::WriteOptions;
  using ReadOptions = leveldb::ReadOptions;
  using WriteBatch = leveldb::WriteBatch;
  using Iterator = leveldb::Iterator;
};
using LevelKv = LsmKv<LevelApi>;
#endif

struct CompareEngine {
  std::string name;
  std::function<std::unique_ptr<CompareKv>(const std::filesystem::path&)> open;
};

std::vector<CompareEngine> compare_engines() {
  std::vector<CompareEngine> out{{"quorvyn", QuorvynKv::open}};
#if QUORVYN_HAVE_ROCKSDB
  out.push_back({"rocksdb", RocksKv::open});
#endif
#if QUORVYN_HAVE_LEVELDB
  out.push_back({"leveldb", LevelKv::open});
#endif
  return out;
}

// Runs fn(thread, begin, end) over [0, total) split across threads; returns seconds.
double compare_run_threads(int threads, std::uint64_t total,
                           const std::function<void(int, std::uint64_t, std::uint64_t)>& fn) {
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    std::uint64_t begin = total * t / threads;
    std::uint64_t end = total * (t + 1) / threads;
    pool.emplace_back([&fn, t, begin, end] { fn(t, begin, end); });
  }
  for (auto& th : pool) th.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool compare_load(CompareKv& kv, std::uint64_t rows) {
  std::vector<std::pair<std::string, std::string>> batch;
  for (std::uint64_t i = 0; i < rows; ++i) {
    std::uint64_t r = compare_scramble(i, rows);
    batch.emplace_back(compare_key(r), compare_value(r));
    if (batch.size() == 1000 || i + 1 == rows) {
      if (!kv.load(batch)) return false;
      batch.clear();
    }
  }
  return true;
}

void compare_report(benchmark::State& state, double seconds, std::uint64_t ops) {
  state.SetIterationTime(seconds);
  state.counters["ops/s"] = benchmark::Counter(seconds > 0 ? static_cast<double>(ops) / seconds : 0);
  state.SetItemsProcessed(static_cast<std::int64_t>(ops));
}

void bench_put_sync(benchmark::State& state, const CompareEngine& engine, int threads) {
  std::uint64_t n = compare_env("QUORVYN_BENCH_PUTS", 1000000);
  for (auto _ : state) {
    CompareDir dir;
    auto kv = engine.open(dir.path() / "db");
    if (!kv) return state.SkipWithError("open failed");
    std::atomic<bool> failed{false};
    double secs = compare_run_threads(threads, n, [&](int, std::uint64_t b, std::uint64_t e) {
      for (std::uint64_t i = b; i < e; ++i) {
        std::uint64_t r = compare_scramble(i, n);
        if (!kv->put_sync(compare_key(r), compare_value(r))) failed = true;
      }
    });
    if (failed) return state.SkipWithError("put failed");
    compare_report(state, secs, n);
  }
}

// One warm store per engine, shared by the read and scan workloads.
struct WarmStore {
  std::unique_ptr<CompareDir> dir;
  std::unique_ptr<CompareKv> kv;
};
std::map<std::string, WarmStore>& compare_warm_stores() {
  static std::map<std::string, WarmStore> stores;
  return stores;
}

CompareKv* compare_warm(const CompareEngine& engine, std::uint64_t n) {
  auto& stores = compare_warm_stores();
  if (auto it = stores.find(engine.name); it != stores.end()) return it->second.kv.get();
  WarmStore w;
  w.dir = std::make_unique<CompareDir>();
  w.kv = engine.open(w.dir->path() / "db");
  if (!w.kv || !compare_load(*w.kv, n)) return nullptr;
  // Warm: every row read once, so caches and the OS page cache hold what they can.
  std::string v;
  for (std::uint64_t i = 0; i < n; ++i) (void)w.kv->get(compare_key(i), &v);
  return stores.emplace(engine.name, std::move(w)).first->second.kv.get();
}

void bench_get_random(benchmark::State& state, const CompareEngine& engine, int threads) {
  std::uint64_t n = compare_env("QUORVYN_BENCH_KEYS", 1000000);
  std::uint64_t reads = compare_env("QUORVYN_BENCH_READS", 1000000);
  CompareKv* kv = compare_warm(engine, n);
  if (!kv) return state.SkipWithError("load failed");
  for (auto _ : state) {
    std::atomic<std::uint64_t> missing{0};
    double secs = compare_run_threads(threads, reads, [&](int t, std::uint64_t b, std::uint64_t e) {
      std::mt19937_64 rng(static_cast<std::uint64_t>(t) + 17);
      std::string v;
      for (std::uint64_t i = b; i < e; ++i) {
        if (!kv->get(compare_key(rng() % n), &v)) missing.fetch_add(1);
      }
    });
    if (missing.load() != 0) return state.SkipWithError("a key was missing");
    compare_report(state, secs, reads);
  }
}

void bench_scan(benchmark::State& state, const CompareEngine& engine) {
  std::uint64_t n = compare_env("QUORVYN_BENCH_KEYS", 1000000);
  std::uint64_t scans = compare_env("QUORVYN_BENCH_SCANS", 1000);
  CompareKv* kv = compare_warm(engine, n);
  if (!kv) return state.SkipWithError("load failed");
  std::uint64_t groups = std::max<std::uint64_t>(1, n / 1000);
  for (auto _ : state) {
    std::mt19937_64 rng(99);
    std::uint64_t rows = 0;
    auto start = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < scans; ++i) rows += kv->scan(compare_key((rng() % groups) * 1000).substr(0, 13));
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (rows != scans * std::min<std::uint64_t>(n, 1000)) return state.SkipWithError("a scan came back short");
    compare_report(state, secs, scans);
  }
  // The scan is the last workload on the warm store: free it for the next engine.
  compare_warm_stores().erase(engine.name);
}

void bench_reopen(benchmark::State& state, const CompareEngine& engine) {
  std::uint64_t mib = compare_env("QUORVYN_BENCH_REOPEN_MB", 1024);
  std::uint64_t rows = std::max<std::uint64_t>(1000, (mib << 20) / 116);
  for (auto _ : state) {
    CompareDir dir;
    {
      auto kv = engine.open(dir.path() / "db");
      if (!kv || !compare_load(*kv, rows)) return state.SkipWithError("load failed");
    }
    auto start = std::chrono::steady_clock::now();
    auto kv = engine.open(dir.path() / "db");
    std::string v;
    bool found = kv && kv->get(compare_key(rows / 2), &v);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!found) return state.SkipWithError("reopened store lost a row");
    compare_report(state, secs, 1);
    state.counters["seconds"] = secs;
    state.counters["rows"] = static_cast<double>(rows);
  }
}

// Collects ops/s per (workload, engine) while printing as usual.
class CompareReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      std::string name = run.benchmark_name();
      auto slash = name.find('/');
      std::string workload = name.substr(0, slash);
      std::string engine =
          slash == std::string::npos ? "" : name.substr(slash + 1, name.find('/', slash + 1) - slash - 1);
      auto it = run.counters.find("ops/s");
      if (run.error_occurred || it == run.counters.end()) continue;
      results[workload][engine] = it->second.value;
      if (auto secs = run.counters.find("seconds"); secs != run.counters.end())
        seconds[workload][engine] = secs->second;
    }
  }
  std::map<std::string, std::map<std::string, double>> results;
  std::map<std::string, std::map<std::string, double>> seconds;
};

void compare_print_table(const CompareReporter& r, const std::vector<CompareEngine>& engines) {
  std::string head = fmt::format("{:<20}", "workload");
  for (const auto& e : engines) head += fmt::format("{:>14}", e.name + " op/s");
  for (std::size_t i = 1; i < engines.size(); ++i) head += fmt::format("{:>16}", "quorvyn/" + engines[i].name);
  std::printf("\n%s\n", head.c_str());
  for (const auto& [workload, by_engine] : r.results) {
    std::string line = fmt::format("{:<20}", workload);
    auto value = [&](const std::string& name) -> std::optional<double> {
      auto it = by_engine.find(name);
      return it == by_engine.end() ? std::nullopt : std::optional<double>(it->second);
    };
    for (const auto& e : engines) {
      auto v = value(e.name);
      line += !v ? fmt::format("{:>14}", "-") : *v < 100 ? fmt::format("{:>14.3f}", *v) : fmt::format("{:>14.0f}", *v);
    }
    auto q = value("quorvyn");
    for (std::size_t i = 1; i < engines.size(); ++i) {
      auto o = value(engines[i].name);
      line += (q && o && *o > 0) ? fmt::format("{:>16.2f}", *q / *o) : fmt::format("{:>16}", "-");
    }
    if (auto s = r.seconds.find(workload); s != r.seconds.end()) {
      line += "   (seconds:";
      for (const auto& [name, secs] : s->second) line += fmt::format(" {}={:.3f}", name, secs);
      line += ")";
    }
    std::printf("%s\n", line.c_str());
  }
  std::printf("(a ratio above 1 means the append-log engine is faster)\n");
}

}  // namespace

int main(int argc, char** argv) {
  auto engines = compare_engines();
  for (const auto& e : engines) {
    for (int threads : {1, 8}) {
      benchmark::RegisterBenchmark(fmt::format("put_sync_{}t/{}", threads, e.name).c_str(),
                                   [&e, threads](benchmark::State& s) { bench_put_sync(s, e, threads); })
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  for (const auto& e : engines) {
    for (int threads : {1, 8}) {
      benchmark::RegisterBenchmark(fmt::format("get_random_{}t/{}", threads, e.name).c_str(),
                                   [&e, threads](benchmark::State& s) { bench_get_random(s, e, threads); })
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark(fmt::format("scan_prefix_1000/{}", e.name).c_str(),
                                 [&e](benchmark::State& s) { bench_scan(s, e); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  for (const auto& e : engines) {
    benchmark::RegisterBenchmark(fmt::format("reopen/{}", e.name).c_str(),
                                 [&e](benchmark::State& s) { bench_reopen(s, e); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  CompareReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  compare_warm_stores().clear();
  compare_print_table(reporter, engines);
  benchmark::Shutdown();
  return 0;
}
