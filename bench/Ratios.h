#pragma once
// The closing table of a benchmark run: each operation beside the baseline
// that measures the floor under it, as a ratio. Baselines run in the same
// process and the same run, so the ratios hold on a noisy machine.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Keeps each benchmark's real time per iteration in seconds: the best of
// its repetitions, the one least disturbed by other work.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  // Colours only on a terminal, so a saved run reads plainly.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double s = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      auto [at, added] = seconds.emplace(run.run_name.function_name, s);
      if (!added && s < at->second) at->second = s;
    }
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

// A number with a fixed count of decimals, never through the C locale.
inline std::string fixed(double v, int decimals) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

// A time in the unit that keeps it readable.
inline std::string readable(double s) {
  if (s >= 1) return fixed(s, 2) + " s";
  if (s >= 1e-3) return fixed(s * 1e3, 1) + " ms";
  if (s >= 1e-6) return fixed(s * 1e6, 1) + " us";
  return fixed(s * 1e9, 0) + " ns";
}

// Prints one line per pair whose operation and baseline both ran.
template <size_t N>
void printRatios(const RatioReporter& reporter, const Pair (&pairs)[N]) {
  std::printf("\n%-28s %12s   %-28s %12s %8s %8s\n", "operation", "time", "baseline", "time", "ratio", "target");
  for (const auto& p : pairs) {
    auto op = reporter.seconds.find(p.operation);
    auto base = reporter.seconds.find(p.baseline);
    if (op == reporter.seconds.end() || base == reporter.seconds.end()) continue;
    std::string ratio = fixed(op->second / base->second, 2) + "x";
    std::string target = p.target > 0 ? "< " + fixed(p.target, 1) + "x" : "";
    std::printf("%-28s %12s   %-28s %12s %8s %8s\n", p.operation, readable(op->second).c_str(), p.baseline,
                readable(base->second).c_str(), ratio.c_str(), target.c_str());
  }
  std::printf("\n");
}

} // namespace bench
