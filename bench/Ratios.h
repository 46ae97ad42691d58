#pragma once
// The closing table of a benchmark run: each operation beside the baseline
// that measures the floor under it, as a ratio. Baselines run in the same
// process and the same run, so the ratios hold on a noisy machine.

#include <algorithm>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// Keeps each benchmark's time per iteration in seconds: the best of its
// repetitions, the one least disturbed by other work. Real time, or, when
// asked, the CPU time of a benchmark that does not measure real time (one
// thread's work in this process, which waiting for the processor while
// other work runs does not inflate); those that do (work in another
// process, writes that wait for the disk) count real time all the same.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  // Colours only on a terminal, so a saved run reads plainly.
  explicit RatioReporter(bool cpuTime = false)
      : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular), cpuTime_(cpuTime) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const auto& run : runs) {
      // Of a repeated benchmark only its best repetition is shown.
      if (run.run_type == Run::RT_Iteration ? run.repetitions <= 1 : run.aggregate_name == "min")
        shown.push_back(run);
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const bool real = !cpuTime_ || !run.run_name.time_type.empty();
      const double s = (real ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime()) /
                       benchmark::GetTimeUnitMultiplier(run.time_unit);
      // The name with its arguments ("Counting/due/2"), without the run's settings.
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      auto [at, added] = seconds.emplace(name, s);
      if (!added && s < at->second) at->second = s;
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }
  std::map<std::string, double> seconds;

private:
  bool cpuTime_;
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

// Prints one line per pair; a time that did not run (filtered out, failed,
// or registered under another name) reads "missing", and so does its ratio.
template <size_t N>
void printRatios(const RatioReporter& reporter, const Pair (&pairs)[N]) {
  std::printf("\n%-30s %12s   %-30s %12s %8s %8s\n", "operation", "time", "baseline", "time", "ratio", "target");
  for (const auto& p : pairs) {
    auto op = reporter.seconds.find(p.operation);
    auto base = reporter.seconds.find(p.baseline);
    const bool ran = op != reporter.seconds.end(), baseRan = base != reporter.seconds.end();
    std::string ratio = ran && baseRan ? fixed(op->second / base->second, 2) + "x" : "missing";
    std::string target = p.target > 0 ? "< " + fixed(p.target, 1) + "x" : "";
    std::printf("%-30s %12s   %-30s %12s %8s %8s\n", p.operation, ran ? readable(op->second).c_str() : "missing",
                p.baseline, baseRan ? readable(base->second).c_str() : "missing", ratio.c_str(), target.c_str());
  }
  std::printf("\n");
}

// One goal of an operation that runs at every scale (its name then ends in
// "/<scale>", as does its floor's): a ratio to its floor or a time, at each
// scale, and the growth from the first scale to the last.
struct Goal {
  enum Kind { none, ratio, milliseconds };
  const char* operation;
  const char* floor;
  Kind kind;
  double value;   // the ratio or the time in milliseconds it should stay within
  double growth;  // the time at the last scale over the first (0: none)
  // When above 0, the growth may also reach the floor's own growth plus this
  // much: the statements under the operation set how fast it can grow.
  double aboveFloorGrowth = 0;
};

// Prints each goal at every scale, then its growth.
template <size_t N, size_t S>
void printGoals(const RatioReporter& reporter, const Goal (&goals)[N], const int (&scales)[S]) {
  auto timeOf = [&](const std::string& name) -> std::optional<double> {
    auto it = reporter.seconds.find(name);
    if (it == reporter.seconds.end()) return std::nullopt;
    return it->second;
  };
  auto scaled = [](const char* name, int scale) { return std::string(name) + "/" + std::to_string(scale); };
  std::printf("\n%-26s %5s %11s   %-24s %11s %8s %10s\n", "operation", "scale", "time", "floor", "time", "ratio",
              "goal");
  for (const auto& g : goals) {
    for (int scale : scales) {
      auto op = timeOf(scaled(g.operation, scale));
      auto floor = timeOf(scaled(g.floor, scale));
      std::string ratio = op && floor ? fixed(*op / *floor, 2) + "x" : "missing";
      std::string goal = g.kind == Goal::ratio          ? "<= " + fixed(g.value, 1) + "x"
                         : g.kind == Goal::milliseconds ? "< " + fixed(g.value, 0) + " ms"
                                                        : "";
      std::printf("%-26s %5d %11s   %-24s %11s %8s %10s\n", g.operation, scale, op ? readable(*op).c_str() : "missing",
                  g.floor, floor ? readable(*floor).c_str() : "missing", ratio.c_str(), goal.c_str());
    }
    auto first = timeOf(scaled(g.operation, scales[0]));
    auto last = timeOf(scaled(g.operation, scales[S - 1]));
    auto firstFloor = timeOf(scaled(g.floor, scales[0]));
    auto lastFloor = timeOf(scaled(g.floor, scales[S - 1]));
    if (g.growth > 0 || (first && last)) {
      double bound = g.growth;
      if (g.aboveFloorGrowth > 0 && firstFloor && lastFloor)
        bound = std::max(bound, *lastFloor / *firstFloor + g.aboveFloorGrowth);
      std::string goal = bound > 0 ? "<= " + fixed(bound, 2) + "x" : "";
      std::string growth = first && last ? "grows " + fixed(*last / *first, 2) + "x" : "grows missing";
      std::string floorGrowth = firstFloor && lastFloor ? fixed(*lastFloor / *firstFloor, 2) + "x" : "missing";
      std::printf("%-26s %5s %11s   %-24s %11s %8s %10s\n", "", "", growth.c_str(), "", floorGrowth.c_str(), "",
                  goal.c_str());
    }
  }
  std::printf("\n");
}

} // namespace bench
