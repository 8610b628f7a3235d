// Parse speed of the SQL statement parser beside SQLite's compiler on the
// same texts: a point SELECT with a `?` parameter, a 1000-row INSERT, an IN
// list of 1024 values and CASE-heavy expressions. SQLite's side is
// sqlite3_prepare_v2 + sqlite3_finalize against an in-memory database that
// has the tables; it also plans, so the ratio is an upper bound on parsing
// cost. After the runs the ratio per text is printed.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "sql/parser/entry.h"

#ifdef QUORVYN_HAVE_SQLITE3
#include <sqlite3.h>
#endif

namespace {

struct ParseBenchText {
  std::string name;
  std::string sql;
  std::size_t params = 0;  // `?` placeholders to bind
};

std::vector<ParseBenchText> parse_bench_corpus() {
  std::vector<ParseBenchText> corpus;
  corpus.push_back({"point_select", "SELECT id, name, v FROM t WHERE id = ?", 1});

  std::string insert = "INSERT INTO t (id, name, v) VALUES ";
  for (int i = 1; i <= 1000; ++i) insert += fmt::format("{}({}, 'name {}', {}.5)", i > 1 ? ", " : "", i, i, i);
  corpus.push_back({"insert_1000_rows", std::move(insert), 0});

  std::string in_list = "SELECT id, name FROM t WHERE id IN (";
  for (int i = 1; i <= 1024; ++i) in_list += fmt::format("{}{}", i > 1 ? ", " : "", i);
  corpus.push_back({"in_list_1024", in_list + ")", 0});

  std::string cases = "SELECT ";
  for (int c = 0; c < 8; ++c) {
    cases += c > 0 ? ", CASE" : "CASE";
    for (int w = 0; w < 16; ++w) cases += fmt::format(" WHEN v > {} AND id < {} THEN 'b{}'", w * 10, w + c, w);
    cases += fmt::format(" ELSE name END AS k{}", c);
  }
  corpus.push_back({"case_heavy", cases + " FROM t", 0});
  return corpus;
}

void BM_QuorvynParse(benchmark::State& state, const ParseBenchText& text) {
  const std::vector<quorvyn::sql::SqlValue> params(text.params, quorvyn::sql::SqlValue::from_int(42));
  for (auto _ : state) {
    auto stmt = quorvyn::sql::sql_parse_statement(text.sql, params, {});
    if (!stmt) {
      state.SkipWithError(stmt.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(stmt);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.sql.size()));
}

#ifdef QUORVYN_HAVE_SQLITE3
void BM_SqlitePrepare(benchmark::State& state, const ParseBenchText& text) {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK ||
      sqlite3_exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, v REAL)", nullptr, nullptr, nullptr) !=
          SQLITE_OK) {
    state.SkipWithError("cannot set up the SQLite database");
    sqlite3_close(db);
    return;
  }
  for (auto _ : state) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, text.sql.c_str(), static_cast<int>(text.sql.size()), &stmt, nullptr) != SQLITE_OK) {
      state.SkipWithError(sqlite3_errmsg(db));
      break;
    }
    sqlite3_finalize(stmt);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.sql.size()));
  sqlite3_close(db);
}
#endif

// Keeps each run's time per iteration so the ratios can be printed at the end.
class ParseBenchReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (!r.error_occurred && r.iterations > 0) ns_per_op_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double ns(const std::string& name) const {
    auto it = ns_per_op_.find(name);
    return it == ns_per_op_.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> ns_per_op_;
};

}  // namespace

int main(int argc, char** argv) {
  const auto corpus = parse_bench_corpus();
  for (const auto& text : corpus) {
    benchmark::RegisterBenchmark(("quorvyn/" + text.name).c_str(), BM_QuorvynParse, text);
#ifdef QUORVYN_HAVE_SQLITE3
    benchmark::RegisterBenchmark(("sqlite/" + text.name).c_str(), BM_SqlitePrepare, text);
#endif
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ParseBenchReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n%-18s %14s %14s %8s\n", "text", "quorvyn ns", "sqlite ns", "ratio");
  for (const auto& text : corpus) {
    const double q = reporter.ns("quorvyn/" + text.name);
    const double s = reporter.ns("sqlite/" + text.name);
    if (q > 0 && s > 0) {
      std::printf("%-18s %14.0f %14.0f %8.2f\n", text.name.c_str(), q, s, q / s);
    } else if (q > 0) {
      std::printf("%-18s %14.0f %14s %8s\n", text.name.c_str(), q, "-", "-");
    }
  }
  return 0;
}
