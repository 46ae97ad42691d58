// Runs the benchmarks, then prints each operation beside the baseline that
// measures the floor under it, as a ratio. Baselines run in the same process
// and the same run, so the ratios hold on a noisy machine.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Workshop.h"
#include "kit/base/Memory.h"

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
public:
  // Colours only on a terminal, so a saved run reads plainly.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        seconds[run.run_name.function_name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

// Operation, its baseline, and the ratio the operation should stay within (0: none).
struct Pair {
  const char* operation;
  const char* baseline;
  double target;
};

const Pair kPairs[] = {
    {"Store/partsList/all", "Baseline/partsWithStock", 3},
    {"Store/partsList/search", "Baseline/partsWithStock", 0},
    {"Import/table100k", "Baseline/sqlite3Import", 10},
    {"Backup/run", "Baseline/vacuumInto", 1.5},
    {"Buy/orders/10k", "Baseline/ordersQuery", 0},
    {"QR/encode/label", "Baseline/qrencode/label", 1},
    {"QR/encode/62bytes", "Baseline/qrencode/62bytes", 1},
    {"LabelPDF/write/2000", "Baseline/cairoPDF/2000", 1},
};

// A number with a fixed count of decimals, never through the C locale.
std::string fixed(double v, int decimals) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

// A time in the unit that keeps it readable.
std::string readable(double s) {
  if (s >= 1) return fixed(s, 2) + " s";
  if (s >= 1e-3) return fixed(s * 1e3, 1) + " ms";
  if (s >= 1e-6) return fixed(s * 1e6, 1) + " us";
  return fixed(s * 1e9, 0) + " ns";
}

} // namespace

int main(int argc, char** argv) {
  // The program's own start-up setting, so the figures are the program's.
  bc::Memory::tuneAllocator();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::workshop();  // make or find the cached data before anything is timed
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\n%-28s %12s   %-26s %12s %8s %8s\n", "operation", "time", "baseline", "time", "ratio", "target");
  for (const auto& p : kPairs) {
    auto op = reporter.seconds.find(p.operation);
    auto base = reporter.seconds.find(p.baseline);
    if (op == reporter.seconds.end() || base == reporter.seconds.end()) continue;
    std::string ratio = fixed(op->second / base->second, 2) + "x";
    std::string target = p.target > 0 ? "< " + fixed(p.target, 1) + "x" : "";
    std::printf("%-28s %12s   %-26s %12s %8s %8s\n", p.operation, readable(op->second).c_str(), p.baseline,
                readable(base->second).c_str(), ratio.c_str(), target.c_str());
  }
  std::printf("\n");
  for (const auto& [name, s] : reporter.seconds)
    if (name.rfind("Baseline/", 0) != 0) std::printf("%-40s %12s\n", name.c_str(), readable(s).c_str());
  benchmark::Shutdown();
  return 0;
}
