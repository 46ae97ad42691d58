// Counting and kits on the large workshop.

#include <benchmark/benchmark.h>

#include "Workshop.h"
#include "kit/stock/Counting.h"
#include "kit/stock/Kits.h"

using bench::workshopStore;

static void dueList(benchmark::State& state) {
  auto& s = workshopStore();
  for (auto _ : state) benchmark::DoNotOptimize(bc::Counting::due(s, "2026-12-16", 5));
}
BENCHMARK(dueList)->Name("Counting/due")->Unit(benchmark::kMillisecond);

static void fullQueue(benchmark::State& state) {
  auto& s = workshopStore();
  for (auto _ : state) benchmark::DoNotOptimize(bc::Counting::queue(s, std::nullopt));
}
BENCHMARK(fullQueue)->Name("Counting/queue/everything")->Unit(benchmark::kMillisecond);

static void roomQueue(benchmark::State& state) {
  auto& s = workshopStore();
  for (auto _ : state) benchmark::DoNotOptimize(bc::Counting::queue(s, int64_t(1)));
}
BENCHMARK(roomQueue)->Name("Counting/queue/room")->Unit(benchmark::kMillisecond);

// The first kit has 200 lines, each part in stock in lots; every round rolls
// back, so each builds from the same stock.
static void build200(benchmark::State& state) {
  auto& s = workshopStore();
  for (auto _ : state) {
    s.begin();
    benchmark::DoNotOptimize(bc::Kits::build(s, bench::kBuildKit, 3, std::nullopt, false));
    s.end(false);
  }
}
BENCHMARK(build200)->Name("Kits/build/200lines")->Unit(benchmark::kMillisecond);

static void check200(benchmark::State& state) {
  auto& s = workshopStore();
  for (auto _ : state) benchmark::DoNotOptimize(bc::Kits::check(s, bench::kBuildKit, 3, std::nullopt));
}
BENCHMARK(check200)->Name("Kits/check/200lines")->Unit(benchmark::kMillisecond);

static void restockEveryPart(benchmark::State& state) {
  auto& s = workshopStore();
  for (auto _ : state) {
    s.begin();
    benchmark::DoNotOptimize(bc::Kits::reorder(s, std::nullopt));
    s.end(false);
  }
}
BENCHMARK(restockEveryPart)->Name("Kits/reorder/everyPart")->Unit(benchmark::kMillisecond);
