// Append-log engine throughput: single puts (with and without fsync), batches,
// point reads (value cache hits and misses) and namespace scans.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "storage/append_log.h"

namespace {

using quorvyn::storage::AppendLogEngine;
using quorvyn::storage::BatchOp;
using quorvyn::storage::DataModel;
using quorvyn::storage::StorageKey;
using quorvyn::storage::StorageValue;

class BenchDir {
 public:
  BenchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quorvyn-bench-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~BenchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

StorageKey bench_key(std::int64_t i) { return StorageKey{"db", DataModel::Document, "coll", std::to_string(i)}; }

std::shared_ptr<AppendLogEngine> bench_open(const BenchDir& dir, bool fsync, std::uint64_t cache_entries = 100000) {
  auto o = quorvyn::storage::storage_open_options_default(dir.path());
  o.fsync = fsync;
  o.index_cache_entries = cache_entries;
  return *quorvyn::storage::storage_open_append_log(o);
}

void BM_Put(benchmark::State& state) {
  BenchDir dir;
  auto e = bench_open(dir, state.range(0) != 0);
  std::string payload(static_cast<std::size_t>(state.range(1)), 'v');
  std::int64_t i = 0;
  for (auto _ : state) {
    if (!e->put(bench_key(i++), StorageValue{payload, 1, std::nullopt})) state.SkipWithError("put failed");
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * state.range(1));
}
BENCHMARK(BM_Put)->Args({0, 100})->Args({0, 4096})->Args({1, 100})->Threads(1)->UseRealTime();
BENCHMARK(BM_Put)->Args({1, 100})->Threads(8)->UseRealTime();

void BM_CommitBatch(benchmark::State& state) {
  BenchDir dir;
  auto e = bench_open(dir, false);
  std::int64_t i = 0;
  for (auto _ : state) {
    std::vector<BatchOp> ops;
    for (int j = 0; j < state.range(0); ++j) ops.push_back(BatchOp::put(bench_key(i++), StorageValue{"value", 1, {}}));
    if (!e->commit_batch(std::move(ops))) state.SkipWithError("batch failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CommitBatch)->Arg(16)->Arg(256);

// range(0): keys; range(1): value cache entries (small = mostly misses, read by pread).
void BM_PointRead(benchmark::State& state) {
  BenchDir dir;
  auto e = bench_open(dir, false, static_cast<std::uint64_t>(state.range(1)));
  std::vector<BatchOp> ops;
  for (std::int64_t i = 0; i < state.range(0); ++i)
    ops.push_back(BatchOp::put(bench_key(i), StorageValue{std::string(200, 'x'), 1, {}}));
  (void)e->commit_batch(std::move(ops));
  std::int64_t i = 0;
  for (auto _ : state) {
    auto v = e->get(bench_key((i++ * 7919) % state.range(0)));
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PointRead)->Args({100000, 100000})->Args({100000, 16});

void BM_ScanNamespace(benchmark::State& state) {
  BenchDir dir;
  auto e = bench_open(dir, false);
  std::vector<BatchOp> ops;
  for (std::int64_t i = 0; i < 10000; ++i)
    ops.push_back(BatchOp::put(bench_key(i), StorageValue{std::string(100, 'x'), 1, {}}));
  (void)e->commit_batch(std::move(ops));
  for (auto _ : state) {
    auto page = e->scan_namespace(DataModel::Document, "db", "coll",
                                  {"", std::nullopt, static_cast<std::uint64_t>(state.range(0))});
    benchmark::DoNotOptimize(page);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScanNamespace)->Arg(100)->Arg(1000);

void BM_ScanPrefix(benchmark::State& state) {
  BenchDir dir;
  auto e = bench_open(dir, false);
  std::vector<BatchOp> ops;
  for (std::int64_t i = 0; i < 10000; ++i)
    ops.push_back(BatchOp::put(bench_key(i), StorageValue{std::string(100, 'x'), 1, {}}));
  (void)e->commit_batch(std::move(ops));
  auto prefix = quorvyn::storage::storage_encode_namespace_prefix(DataModel::Document, "db", "coll");
  for (auto _ : state) {
    auto all = e->scan_prefix(prefix);
    benchmark::DoNotOptimize(all);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ScanPrefix);

}  // namespace
