// Checking the 1,000-line parts list against the large workshop.

#include <benchmark/benchmark.h>

#include "Scaled.h"
#include "Workshop.h"
#include "kit/stock/Check.h"
#include "kit/base/Table.h"

namespace {

std::vector<bc::Line> listLines() {
  auto text = bc::Table::readText(bench::workshop().partsList);
  auto rows = bc::Table::readCSV(text.value_or(""));
  auto mapping = bc::Check::guessColumns(rows.front(), {});
  return bc::Check::linesFromTable(rows, mapping);
}

} // namespace

static void run1000(benchmark::State& state) {
  auto& s = bench::workshopStore(int(state.range(0)));
  auto lines = listLines();
  bc::CheckOutcome outcome;
  for (auto _ : state) benchmark::DoNotOptimize(outcome = bc::Check::run(s, lines, 2, {}));
  // What the run found, so a change that stops matching shows here too.
  int64_t found = 0;
  for (const auto& r : outcome.results) found += r.part.has_value();
  state.counters["lines"] = double(outcome.results.size());
  state.counters["found"] = double(found);
  state.counters["have"] = double(outcome.summary["have"]);
}
BENCHMARK(run1000)->Name("Check/run/1000lines")->Apply(bench::growthPair);

// The floor: the live parts the matcher reads, in one plain statement.
static void liveParts(benchmark::State& state) {
  auto& s = bench::workshopStore(int(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(s.db->query("SELECT id, name, mpn, value, package FROM parts WHERE gone = 0"));
}
BENCHMARK(liveParts)->Name("Baseline/liveParts")->Apply(bench::growthPair);

static void matchOne(benchmark::State& state) {
  auto& s = bench::workshopStore();
  auto lines = listLines();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bc::Check::match(s, lines[i]));
    i = (i + 1) % lines.size();
  }
}
BENCHMARK(matchOne)->Name("Check/match/oneLine")->Unit(benchmark::kMillisecond);
