/*
 * Times the store's part, stock and place reads beside two plain SQL statements that do similar
 * work. All of them go through one in-memory store, filled on first use and kept until the program
 * ends, so the figures can be compared with each other. The benchmarks of a single part step
 * through the ids, while the others repeat the same whole read.
 */
#include <benchmark/benchmark.h>

#include "kit/Store.h"

// A large store: 50,000 parts, 500 places three levels deep (a few gone),
// 150,000 stock rows, some uncounted or approximate.
static bc::Store& largeStore() {
  static std::shared_ptr<bc::Store> store = [] {
    auto s = bc::Store::create(":memory:", "bench", "Bench Co");
    // 7919 shares no factor with 50000, so every name is distinct yet out of id order: part 1 is
    // "Part 7919", part 7 "Part 5433". The gone places 7, 55 and 321 take one from each level of
    // the tree. A part's three stock rows lie 37 places apart, wrapping at 500, and at most one of
    // them has no quantity, since only every 17th row lacks it.
    s->db->exec(R"(
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000)
      INSERT INTO parts (id, name, maker, mpn, value, package, unit, min, note)
      SELECT i, 'Part ' || (i * 7919 % 50000), 'Maker ' || (i % 40), 'MPN-' || i, (i % 100) || 'k',
             CASE i % 3 WHEN 0 THEN '0603' WHEN 1 THEN '0805' ELSE 'SOIC-8' END, 'pcs',
             CASE WHEN i % 4 = 0 THEN NULL ELSE i % 20 END, '' FROM n;
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)
      INSERT INTO places (id, name, parent, kind, position)
      SELECT i, 'Place ' || i, CASE WHEN i <= 10 THEN NULL WHEN i <= 100 THEN i % 10 + 1 ELSE i % 90 + 11 END,
             '', i FROM n;
      UPDATE places SET gone = 1 WHERE id IN (7, 55, 321);
      WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 149999)
      INSERT INTO stock (part, place, qty, about, counted)
      SELECT i / 3 + 1, (i * 37 + i / 3) % 500 + 1, CASE WHEN i % 17 = 0 THEN NULL ELSE (i % 50) * 0.5 END,
             i % 5 = 0, '2024-01-01T00:00:00Z' FROM n;
    )");
    return s;
  }();
  // The static pointer keeps the store alive, so the reference stays valid after the return.
  return *store;
}

// What the parts list is measured against: one statement reading every live
// part with its summed stock, in two common forms.
static void BM_OneStatementPartsWithStock(benchmark::State& state) {
  auto& s = largeStore();
  for (auto _ : state) {
    // The inner sum runs once per part. SUM skips rows without a quantity, and a part with no
    // counted stock in a live place still gets its row, with a NULL qty.
    auto rows = s.db->query(
        "SELECT p.id, p.name, p.value, p.package, p.unit, p.min, "
        "(SELECT SUM(s.qty) FROM stock s JOIN places pl ON pl.id = s.place "
        " WHERE s.part = p.id AND pl.gone = 0) AS qty FROM parts p WHERE p.gone = 0");
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_OneStatementPartsWithStock)->Unit(benchmark::kMillisecond);

static void BM_OneStatementPartsJoinedToStock(benchmark::State& state) {
  auto& s = largeStore();
  for (auto _ : state) {
    // Here the stock is grouped once and then joined; the LEFT JOIN keeps parts that have no
    // group. Uncounted rows are dropped first, so they don't set about either: part 1 loses its
    // approximate row without a quantity and comes out as 0.5 + 1.0 = 1.5 with about 0.
    auto rows = s.db->query(
        "SELECT p.id, p.name, p.value, p.package, p.unit, p.min, t.qty, t.about FROM parts p LEFT JOIN "
        "(SELECT s.part, SUM(s.qty) AS qty, MAX(s.about IS NOT 0) AS about FROM stock s "
        "JOIN places pl ON pl.id = s.place WHERE pl.gone = 0 AND s.qty IS NOT NULL GROUP BY s.part) t "
        "ON t.part = p.id WHERE p.gone = 0");
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_OneStatementPartsJoinedToStock)->Unit(benchmark::kMillisecond);

static void BM_OnHandAll(benchmark::State& state) {
  auto& s = largeStore();
  for (auto _ : state) benchmark::DoNotOptimize(s.onHandAll());
}
BENCHMARK(BM_OnHandAll)->Unit(benchmark::kMillisecond);

static void BM_PartsListAll(benchmark::State& state) {
  auto& s = largeStore();
  for (auto _ : state) benchmark::DoNotOptimize(s.partsList(""));
}
BENCHMARK(BM_PartsListAll)->Unit(benchmark::kMillisecond);

static void BM_PartsListSearch(benchmark::State& state) {
  // Stored numbers are in capitals, so this matches only if case is ignored. As a substring it
  // then fits 11 parts: MPN-4999 and MPN-49990 to MPN-49999.
  auto& s = largeStore();
  for (auto _ : state) benchmark::DoNotOptimize(s.partsList("mpn-4999"));
}
BENCHMARK(BM_PartsListSearch)->Unit(benchmark::kMillisecond);

static void BM_UnderMin(benchmark::State& state) {
  auto& s = largeStore();
  for (auto _ : state) benchmark::DoNotOptimize(s.underMin());
}
BENCHMARK(BM_UnderMin)->Unit(benchmark::kMillisecond);

static void BM_OnHand(benchmark::State& state) {
  auto& s = largeStore();
  int64_t part = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.onHand(part));
    // Moves to another part each round, so the figure isn't that of one part read over and over;
    // after 50000 it wraps to 1, never 0.
    part = part % 50000 + 1;
  }
}
BENCHMARK(BM_OnHand)->Unit(benchmark::kMicrosecond);

static void BM_StockFor(benchmark::State& state) {
  auto& s = largeStore();
  int64_t part = 1;
  for (auto _ : state) {
    // Each part has three stock rows to read: part 2 has them in places 113, 150 and 187.
    benchmark::DoNotOptimize(s.stockFor(part));
    part = part % 50000 + 1;
  }
}
BENCHMARK(BM_StockFor)->Unit(benchmark::kMicrosecond);

static void BM_PlacesTree(benchmark::State& state) {
  auto& s = largeStore();
  for (auto _ : state) benchmark::DoNotOptimize(s.placesTree());
}
BENCHMARK(BM_PlacesTree)->Unit(benchmark::kMicrosecond);
