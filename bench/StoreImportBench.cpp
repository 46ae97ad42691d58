#include <benchmark/benchmark.h>

#include <filesystem>

#include "kit/Number.h"
#include "kit/Store.h"

namespace {

// A parts table as a workshop exports it: distinct parts, a few hundred
// places, a handful of vendors, a quantity on every row.
std::vector<std::vector<std::string>> partsTable(int rows) {
  std::vector<std::vector<std::string>> table;
  table.reserve(size_t(rows) + 1);
  table.push_back({"Name", "MPN", "Value", "Package", "Location", "Qty", "Supplier", "Order code"});
  for (int i = 0; i < rows; ++i) {
    std::string n = bc::Number::integer(i);
    table.push_back({"Part " + n, "MPN-" + n, bc::Number::integer(i % 1000) + "k", i % 2 ? "0603" : "0805",
                     "Shelf " + bc::Number::integer(i % 20) + " / Box " + bc::Number::integer(i % 15),
                     bc::Number::integer(i % 500), "Vendor " + bc::Number::integer(i % 5), "VP-" + n});
  }
  return table;
}

const std::map<std::string, std::string> mapping = {
    {"Name", "name"},      {"MPN", "mpn"}, {"Value", "value"},     {"Package", "package"},
    {"Location", "place"}, {"Qty", "qty"}, {"Supplier", "vendor"}, {"Order code", "vendor_pn"}};

} // namespace

// One import of n rows into a new store file, as the import screen runs it:
// inside one outermost write level.
static void BM_ImportRows(benchmark::State& state) {
  auto table = partsTable(int(state.range(0)));
  std::string path = (std::filesystem::temp_directory_path() / "bc-import-bench.brindlecove").string();
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(path);
    auto store = bc::Store::create(path, "bench", "Bench Co");
    state.ResumeTiming();
    store->begin();
    auto report = store->importRows(table, mapping, "parts.csv");
    store->end(true);
    benchmark::DoNotOptimize(report);
  }
  std::filesystem::remove(path);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ImportRows)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same into a store held in memory: the cost of the statements alone.
static void BM_ImportRowsInMemory(benchmark::State& state) {
  auto table = partsTable(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto store = bc::Store::create(":memory:", "bench", "Bench Co");
    state.ResumeTiming();
    store->begin();
    auto report = store->importRows(table, mapping, "parts.csv");
    store->end(true);
    benchmark::DoNotOptimize(report);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ImportRowsInMemory)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
