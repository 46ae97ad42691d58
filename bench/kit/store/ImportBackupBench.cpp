// Importing the table of 100,000 rows per scale and writing a backup of the large workshop,
// each beside its plain-SQLite baseline (see BaselineBench.cpp); what each
// index costs the import.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Scaled.h"
#include "Workshop.h"
#include "kit/store/Backup.h"
#include "kit/base/Table.h"

namespace fs = std::filesystem;

namespace {

const std::map<std::string, std::string> kMapping = {
    {"Name", "name"},      {"Manufacturer", "maker"}, {"MPN", "mpn"},      {"Value", "value"},
    {"Package", "package"}, {"Unit", "unit"},          {"Min", "min"},      {"Location", "place"},
    {"Qty", "qty"},        {"Supplier", "vendor"},    {"Supplier PN", "vendor_pn"}, {"Note", "note"}};

// Reading the file and importing every row into a new store file, as the
// import screen runs it: inside one outermost write level, history included.
// The store's indexes named in `without` are dropped first. The file's size
// after the import is counted in MB.
void importInto(benchmark::State& state, int scale, const std::vector<std::string>& without) {
  const auto& w = bench::workshop(scale);
  std::string path = w.folder + "/import-target.brindlecove";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(path);
    auto store = bc::Store::create(path, "bench", "Bench Co");
    for (const auto& index : without) store->db->exec("DROP INDEX " + index);
    state.ResumeTiming();
    auto text = bc::Table::readText(w.importTable);
    auto rows = bc::Table::readCSV(text.value_or(""));
    store->begin();
    auto report = store->importRows(rows, kMapping, "import.csv");
    store->end(true);
    benchmark::DoNotOptimize(report);
    state.PauseTiming();
    if (report.partsAdded + report.partsMatched != w.size.importRows())
      state.SkipWithError("the import did not add every row");
    store.reset();
    state.counters["MB"] = double(fs::file_size(path)) / 1e6;
    state.ResumeTiming();
  }
  fs::remove(path);
}

void importTable(benchmark::State& state) { importInto(state, int(state.range(0)), {}); }

// What each index that the import writes costs it, in time and file size:
// the same import at scale 1 without that one index.
[[maybe_unused]] const bool registered = [] {
  for (const char* index : {"parts_name", "packs_part", "stock_place_counts", "stock_part_qty", "history_stock_t"})
    benchmark::RegisterBenchmark((std::string("Import/withoutIndex/") + index).c_str(),
                                 [index](benchmark::State& state) { importInto(state, 1, {index}); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(3)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
  return true;
}();

} // namespace

BENCHMARK(importTable)->Name("Import/table")->Apply(bench::importPair)->UseRealTime();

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
