// Runs the benchmarks, then prints each operation beside the baseline that
// measures the floor under it, as a ratio. Baselines run in the same process
// and the same run, so the ratios hold on a noisy machine.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "Ratios.h"
#include "Workshop.h"
#include "kit/base/Memory.h"

namespace {

const bench::Pair kPairs[] = {
    {"Store/partsList/all", "Baseline/partsWithStock", 3},
    {"Store/partsList/search", "Baseline/partsWithStock", 0},
    {"Import/table100k", "Baseline/sqlite3Import", 10},
    {"Backup/run", "Baseline/vacuumInto", 1.5},
    {"Buy/orders/10k", "Baseline/ordersQuery", 0},
    {"QR/encode/label", "Baseline/qrencode/label", 1},
    {"QR/encode/62bytes", "Baseline/qrencode/62bytes", 1},
    {"LabelPDF/write/2000", "Baseline/cairoPDF/2000", 1},
};

} // namespace

int main(int argc, char** argv) {
  // The program's own start-up setting, so the figures are the program's.
  bc::Memory::tuneAllocator();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::workshop();  // make or find the cached data before anything is timed
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  bench::printRatios(reporter, kPairs);
  for (const auto& [name, s] : reporter.seconds)
    if (name.rfind("Baseline/", 0) != 0) std::printf("%-40s %12s\n", name.c_str(), bench::readable(s).c_str());
  benchmark::Shutdown();
  return 0;
}
