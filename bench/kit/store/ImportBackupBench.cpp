// Importing the table of 100,000 rows per scale and writing a backup of the large workshop,
// each beside its plain-SQLite baseline (see BaselineBench.cpp).

#include <benchmark/benchmark.h>

#include <filesystem>

#include "Scaled.h"
#include "Workshop.h"
#include "kit/store/Backup.h"
#include "kit/base/Table.h"

namespace fs = std::filesystem;

// Reading the file and importing every row into a new store file, as the
// import screen runs it: inside one outermost write level, history included.
static void importTable(benchmark::State& state) {
  const auto& w = bench::workshop(int(state.range(0)));
  const std::map<std::string, std::string> mapping = {
      {"Name", "name"},      {"Manufacturer", "maker"}, {"MPN", "mpn"},      {"Value", "value"},
      {"Package", "package"}, {"Unit", "unit"},          {"Min", "min"},      {"Location", "place"},
      {"Qty", "qty"},        {"Supplier", "vendor"},    {"Supplier PN", "vendor_pn"}, {"Note", "note"}};
  std::string path = w.folder + "/import-target.brindlecove";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(path);
    auto store = bc::Store::create(path, "bench", "Bench Co");
    state.ResumeTiming();
    auto text = bc::Table::readText(w.importTable);
    auto rows = bc::Table::readCSV(text.value_or(""));
    store->begin();
    auto report = store->importRows(rows, mapping, "import.csv");
    store->end(true);
    benchmark::DoNotOptimize(report);
    state.PauseTiming();
    if (report.partsAdded + report.partsMatched != w.size.importRows())
      state.SkipWithError("the import did not add every row");
    state.ResumeTiming();
  }
  fs::remove(path);
}
BENCHMARK(importTable)->Name("Import/table")->Apply(bench::atEveryScale)->UseRealTime()->Iterations(1);

// One backup of the workshop into an empty folder.
static void backup(benchmark::State& state) {
  const auto& w = bench::workshop();
  std::string folder = w.folder + "/backups";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(folder);
    fs::create_directories(folder);
    state.ResumeTiming();
    benchmark::DoNotOptimize(bc::Backup::run(w.store, folder, "Bench Workshop", "2026-12-16"));
  }
  fs::remove_all(folder);
}
BENCHMARK(backup)->Name("Backup/run")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
