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

} // namespace bench
