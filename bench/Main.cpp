// Runs the benchmarks, then prints each operation beside the baseline that
// measures the floor under it, as a ratio. Baselines run in the same process
// and the same run, so the ratios hold on a noisy machine.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "Ratios.h"
#include "Workshop.h"
#include "kit/base/Memory.h"

namespace {

// The operations that run at every scale, each beside its floor.
const bench::Goal kGoals[] = {
    {"Counting/queue/room", "Baseline/roomStock", bench::Goal::milliseconds, 20, 1.10},
    {"Counting/queue/everything", "Baseline/allStock", bench::Goal::none, 0, 2.2, 0.05},
    {"Counting/due", "Baseline/dueStatements", bench::Goal::milliseconds, 100, 0},
    {"Check/run/1000lines", "Baseline/liveParts", bench::Goal::milliseconds, 100, 0},
    {"Import/table", "Baseline/sqlite3Import", bench::Goal::ratio, 4, 0},
    {"Buy/orders", "Baseline/ordersQuery", bench::Goal::ratio, 2, 0},
};

const bench::Pair kPairs[] = {
    {"Store/partsList/all", "Baseline/partsWithStock", 3},
    {"Store/partsList/search", "Baseline/partsSearch", 1.5},
    {"Store/partsList/search/r", "Baseline/partsSearch/r", 1.5},
    {"Store/partsList/afterChange", "Baseline/partsSearch", 0},
    {"Store/partsList/afterChange/r", "Baseline/partsSearch/r", 0},
    {"Backup/run", "Baseline/vacuumInto", 1.5},
    {"QR/encode/label", "Baseline/qrencode/label", 1},
    {"QR/encode/62bytes", "Baseline/qrencode/62bytes", 1},
    {"LabelPDF/write/2000", "Baseline/cairoPDF/2000", 1},
};

} // namespace

int main(int argc, char** argv) {
  // The program's own start-up setting, so the figures are the program's.
  bc::Memory::tuneAllocator();
  // Repetitions of every benchmark interleaved at random, so that an
  // operation and its floor meet the same load on a machine shared with
  // other work; a flag on the command line still decides.
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + (argc > 0 ? 1 : 0), interleave);
  int count = int(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  for (int scale : bench::kScales) bench::workshop(scale);  // make or find the cached data before anything is timed
  // The machine may be busy with other work: in-process figures count CPU time.
  bench::RatioReporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);

  bench::printGoals(reporter, kGoals, bench::kScales);
  bench::printRatios(reporter, kPairs);
  for (const auto& [name, s] : reporter.seconds)
    if (name.rfind("Baseline/", 0) != 0) std::printf("%-40s %12s\n", name.c_str(), bench::readable(s).c_str());
  benchmark::Shutdown();
  return 0;
}
