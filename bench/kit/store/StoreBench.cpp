// The store's reads on the large workshop, and opening it with an upgrade.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "Workshop.h"
#include "kit/store/Store.h"

namespace fs = std::filesystem;

using bench::workshopStore;

// Opening runs the upgrade from layout 5: the newest layout's table and
// column, and every index over the million history rows.
static void openAndMigrate(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::string path = bench::copyOfStore("open-migrate");
    {
      bc::SQLite db(path, bc::SQLite::OpenMode::existingOnly);
      db.exec("DROP TABLE label_stocks; ALTER TABLE lots DROP COLUMN opened;");
      for (auto& index : db.query("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"))
        db.exec("DROP INDEX " + index["name"].string());
      db.exec("UPDATE meta SET value = '5' WHERE key = 'schema'");
    }
    state.ResumeTiming();
    auto store = bc::Store::open(path, "bench");
    benchmark::DoNotOptimize(store->schema());
    state.PauseTiming();
    store.reset();
    fs::remove(path);
    state.ResumeTiming();
  }
}
BENCHMARK(openAndMigrate)->Name("Store/openAndMigrate")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The first open of a store made at layout 6 before the indexes of the due
// list and the place queues were: opening adds them.
static void openAddingIndexes(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::string path = bench::copyOfStore("open-add-indexes");
    {
      bc::SQLite db(path, bc::SQLite::OpenMode::existingOnly);
      db.exec("DROP INDEX history_stock_t; DROP INDEX stock_place_counts");
    }
    state.ResumeTiming();
    auto store = bc::Store::open(path, "bench");
    benchmark::DoNotOptimize(store->schema());
    state.PauseTiming();
    store.reset();
    fs::remove(path);
    state.ResumeTiming();
  }
}
BENCHMARK(openAddingIndexes)->Name("Store/openAddingIndexes")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

static void partsListAll(benchmark::State& state) {
  auto& s = workshopStore();
  for (auto _ : state) benchmark::DoNotOptimize(s.partsList(""));
}
BENCHMARK(partsListAll)->Name("Store/partsList/all")->Unit(benchmark::kMillisecond);

// A search again and again, as keys arrive with the parts unchanged: the
// first key of a search ("r", most parts still match) and a later one.
static void partsListSearch(benchmark::State& state, const std::string& search) {
  auto& s = workshopStore();
  for (auto _ : state) benchmark::DoNotOptimize(s.partsList(search));
}
BENCHMARK_CAPTURE(partsListSearch, keys, std::string("10k 0603"))
    ->Name("Store/partsList/search")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(partsListSearch, r, std::string("r"))->Name("Store/partsList/search/r")->Unit(benchmark::kMillisecond);

// A search that meets changed parts: the lower-cased texts kept from the
// search before are made again (before each round one part's note is
// written, outside any transaction, as an edit on screen would, in a copy
// of the store).
static void partsListSearchAfterChange(benchmark::State& state, const std::string& search) {
  std::string path = bench::copyOfStore("search-after-change");
  {
    auto s = bc::Store::open(path, "bench");
    int64_t round = 0;
    for (auto _ : state) {
      state.PauseTiming();
      s->db->query("UPDATE parts SET note = ? WHERE id = 1", {++round});
      state.ResumeTiming();
      benchmark::DoNotOptimize(s->partsList(search));
    }
  }
  fs::remove(path);
}
BENCHMARK_CAPTURE(partsListSearchAfterChange, keys, std::string("10k 0603"))
    ->Name("Store/partsList/afterChange")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(partsListSearchAfterChange, r, std::string("r"))
    ->Name("Store/partsList/afterChange/r")
    ->Unit(benchmark::kMillisecond);

static void onHand(benchmark::State& state) {
  auto& s = workshopStore();
  int64_t part = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.onHand(part));
    part = part % bench::workshop().size.parts() + 1;
  }
}
BENCHMARK(onHand)->Name("Store/onHand")->Unit(benchmark::kMicrosecond);

static void stockFor(benchmark::State& state) {
  auto& s = workshopStore();
  int64_t part = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.stockFor(part));
    part = part % bench::workshop().size.parts() + 1;
  }
}
BENCHMARK(stockFor)->Name("Store/stockFor")->Unit(benchmark::kMicrosecond);

static void placesTree(benchmark::State& state) {
  auto& s = workshopStore();
  for (auto _ : state) benchmark::DoNotOptimize(s.placesTree());
}
BENCHMARK(placesTree)->Name("Store/placesTree")->Unit(benchmark::kMillisecond);

static void underMin(benchmark::State& state) {
  auto& s = workshopStore();
  for (auto _ : state) benchmark::DoNotOptimize(s.underMin());
}
BENCHMARK(underMin)->Name("Store/underMin")->Unit(benchmark::kMillisecond);
