#include <benchmark/benchmark.h>

#include "kit/Store.h"

// Making a new in-memory store runs the whole layout script.
static void BM_CreateStore(benchmark::State& state) {
  for (auto _ : state) {
    auto store = bc::Store::create(":memory:", "bench", "Bench Co");
    benchmark::DoNotOptimize(store);
  }
}
BENCHMARK(BM_CreateStore);
