// The floors under the engine's operations: the same work done the plainest way.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Scaled.h"
#include "Workshop.h"
#include "kit/base/SQLite.h"

namespace fs = std::filesystem;

// Every live part with its summed stock, in one statement.
static void partsWithStock(benchmark::State& state) {
  bc::SQLite db(bench::workshop().store, bc::SQLite::OpenMode::existingOnly);
  for (auto _ : state) {
    auto rows = db.query(
        "SELECT p.*, (SELECT sum(qty) FROM stock WHERE stock.part = p.id) AS total FROM parts p WHERE p.gone = 0");
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(partsWithStock)->Name("Baseline/partsWithStock")->Unit(benchmark::kMillisecond);

// The parts search the plainest way: one statement matching the five
// searched columns with LIKE and summing the stock of the parts it keeps.
static void partsSearch(benchmark::State& state, const std::string& search) {
  bc::SQLite db(bench::workshop().store, bc::SQLite::OpenMode::existingOnly);
  const std::string pattern = "%" + search + "%";
  for (auto _ : state) {
    auto rows = db.query(
        "SELECT p.id, p.name, p.value, p.package, p.unit, p.min, "
        "(SELECT sum(qty) FROM stock WHERE stock.part = p.id) AS total FROM parts p WHERE p.gone = 0 AND "
        "(p.name LIKE ?1 OR p.maker LIKE ?1 OR p.mpn LIKE ?1 OR p.value LIKE ?1 OR p.package LIKE ?1)",
        {pattern});
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK_CAPTURE(partsSearch, keys, std::string("10k 0603"))->Name("Baseline/partsSearch")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(partsSearch, r, std::string("r"))->Name("Baseline/partsSearch/r")->Unit(benchmark::kMillisecond);

// The sqlite3 tool's own CSV import of the same table into a plain table.
static void sqlite3Import(benchmark::State& state) {
  const auto& w = bench::workshop(int(state.range(0)));
  std::string db = w.folder + "/sqlite3-import.db";
  std::string command = "sqlite3 '" + db + "' '.mode csv' '.import " + w.importTable + " t'";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(db);
    state.ResumeTiming();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the sqlite3 tool failed");
      break;
    }
  }
  fs::remove(db);
}
BENCHMARK(sqlite3Import)->Name("Baseline/sqlite3Import")->Apply(bench::importPair)->UseRealTime();

// VACUUM INTO straight from the connection.
static void vacuumInto(benchmark::State& state) {
  const auto& w = bench::workshop();
  std::string out = w.folder + "/vacuum-into.brindlecove";
  bc::SQLite db(w.store, bc::SQLite::OpenMode::existingOnly);
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(out);
    state.ResumeTiming();
    db.query("VACUUM INTO ?", {out});
  }
  fs::remove(out);
}
BENCHMARK(vacuumInto)->Name("Baseline/vacuumInto")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
