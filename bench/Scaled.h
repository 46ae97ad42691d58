#pragma once
// The benchmarks that run at every scale of the size setting (Workshop.h).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Workshop.h"

namespace bench {

// Registers a benchmark at every scale (its argument), timed in
// milliseconds, three times over: the best of the three counts, so that the
// first, which meets cold memory and pages, does not.
inline void atEveryScale(benchmark::internal::Benchmark* b) {
  for (int scale : kScales) b->Arg(scale);
  b->Unit(benchmark::kMillisecond)->Repetitions(3)->ComputeStatistics("min", [](const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
  });
}

// Registers a benchmark at every scale whose figure is a ratio to a floor,
// or a growth beside the floor's: `runs` single runs, which the whole run
// interleaves at random with every other benchmark's (see Main.cpp), so
// that the operation and its floor at both scales meet the same load on a
// busy machine; the best of them counts.
inline void atEveryScaleInterleaved(benchmark::internal::Benchmark* b, int runs) {
  for (int scale : kScales) b->Arg(scale);
  b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(runs)->ComputeStatistics(
      "min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

// How often the operations compared by their growth run: the full count
// queue and its floor take 0.1 to 0.5 s a run, the list check and its floor
// less. With other work on the machine the best of three moved by half,
// the best of 15 still by up to a tenth; the best of 30 less.
inline void growthPair(benchmark::internal::Benchmark* b) { atEveryScaleInterleaved(b, 30); }

// The import and `.import`: seconds a run, so fewer of them.
inline void importPair(benchmark::internal::Benchmark* b) { atEveryScaleInterleaved(b, 5); }

} // namespace bench
