// Counting and kits on the large workshop.

#include <benchmark/benchmark.h>

#include "Scaled.h"
#include "Workshop.h"
#include "kit/stock/Counting.h"
#include "kit/stock/Kits.h"

using bench::workshopStore;

static void dueList(benchmark::State& state) {
  // The benchmark's argument selects the scale of the workshop. The date below is fixed, so the
  // day of the run does not change the question asked.
  auto& s = workshopStore(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(bc::Counting::due(s, "2026-12-16", 5));
}
BENCHMARK(dueList)->Name("Counting/due")->Apply(bench::atEveryScale);

static void fullQueue(benchmark::State& state) {
  auto& s = workshopStore(int(state.range(0)));
  // No place is given, so the queue covers the whole workshop, where roomQueue passes place 1.
  for (auto _ : state) benchmark::DoNotOptimize(bc::Counting::queue(s, std::nullopt));
}
BENCHMARK(fullQueue)->Name("Counting/queue/everything")->Apply(bench::growthPair);

// Room 1 holds the same places, parts and stock rows at every scale.
static void roomQueue(benchmark::State& state) {
  auto& s = workshopStore(int(state.range(0)));
  // Keeps the size of the last round's queue for the counter, where a count that differs between
  // scales would show that the timings are not comparable.
  size_t items = 0;
  for (auto _ : state) {
    auto queue = bc::Counting::queue(s, int64_t(1));
    items = queue.size();
    benchmark::DoNotOptimize(queue);
  }
  state.counters["items"] = double(items);
}
BENCHMARK(roomQueue)->Name("Counting/queue/room")->Apply(bench::atEveryScale);

// The floors: the rows each of them reads, in one plain statement each.

static void roomStock(benchmark::State& state) {
  auto& s = workshopStore(int(state.range(0)));
  // The walk starts at place 1 and adds children level by level, leaving out gone ones with all
  // below them; place 1 itself is not tested. UNION ALL drops no duplicates, so a loop of parents
  // would never end. In SQLite, CROSS JOIN keeps the written order: places, then their stock, then
  // the parts.
  for (auto _ : state)
    benchmark::DoNotOptimize(s.db->query(
        "WITH RECURSIVE below(id) AS (SELECT 1 UNION ALL SELECT p.id FROM places p JOIN below ON p.parent = below.id "
        "WHERE p.gone = 0) SELECT s.place, s.part, p.name, p.unit, s.qty, s.about, s.counted FROM below CROSS JOIN "
        "stock s ON s.place = below.id CROSS JOIN parts p ON p.id = s.part WHERE p.gone = 0"));
}
BENCHMARK(roomStock)->Name("Baseline/roomStock")->Apply(bench::atEveryScale);

static void allStock(benchmark::State& state) {
  auto& s = workshopStore(int(state.range(0)));
  // Plain joins leave the order to SQLite's planner. Stock of a gone part or in a gone place is
  // left out.
  for (auto _ : state)
    benchmark::DoNotOptimize(s.db->query(
        "SELECT s.place, s.part, p.name, p.unit, s.qty, s.about, s.counted FROM stock s JOIN parts p ON p.id = s.part "
        "JOIN places l ON l.id = s.place WHERE p.gone = 0 AND l.gone = 0"));
}
BENCHMARK(allStock)->Name("Baseline/allStock")->Apply(bench::growthPair);

// The stock changes of the last 90 days and every counted day of live parts.
static void dueStatements(benchmark::State& state) {
  auto& s = workshopStore(int(state.range(0)));
  for (auto _ : state) {
    // The upper bound is the day after the due date and is excluded, so times on 2026-12-16 still
    // count: 13 days of September, 31, 30 and 16 make 90.
    benchmark::DoNotOptimize(s.db->query(
        "SELECT row, t FROM history WHERE tbl = 'stock' AND t >= '2026-09-18' AND t < '2026-12-17'"));
    benchmark::DoNotOptimize(s.db->query(
        "SELECT s.place, s.qty, s.counted FROM stock s JOIN parts x ON x.id = s.part WHERE x.gone = 0"));
  }
}
BENCHMARK(dueStatements)->Name("Baseline/dueStatements")->Apply(bench::atEveryScale);

// The first kit has 200 lines, each part in stock in lots; every round rolls
// back, so each builds from the same stock.
static void build200(benchmark::State& state) {
  auto& s = workshopStore();
  for (auto _ : state) {
    // The begin and the rollback lie inside the timed loop, so their cost is part of the result.
    s.begin();
    benchmark::DoNotOptimize(bc::Kits::build(s, bench::kBuildKit, 3, std::nullopt, false));
    // False rolls the build back; kept, it would leave less stock for the next round.
    s.end(false);
  }
}
BENCHMARK(build200)->Name("Kits/build/200lines")->Unit(benchmark::kMillisecond);

static void check200(benchmark::State& state) {
  auto& s = workshopStore();
  // Takes the same kit and the same 3 as build200, so the two times can be set side by side.
  for (auto _ : state) benchmark::DoNotOptimize(bc::Kits::check(s, bench::kBuildKit, 3, std::nullopt));
}
BENCHMARK(check200)->Name("Kits/check/200lines")->Unit(benchmark::kMillisecond);

static void restockEveryPart(benchmark::State& state) {
  auto& s = workshopStore();
  for (auto _ : state) {
    s.begin();
    benchmark::DoNotOptimize(bc::Kits::reorder(s, std::nullopt));
    // Rolled back so that no round meets what an earlier reorder wrote.
    s.end(false);
  }
}
BENCHMARK(restockEveryPart)->Name("Kits/reorder/everyPart")->Unit(benchmark::kMillisecond);
