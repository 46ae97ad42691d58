/*
 * Times building a kit, checking it and reordering against a store with plentiful stock. Each call
 * of a benchmark function fills a store of its own before its timed loop, so the filling is not in
 * the figures and no benchmark sees another's changes. Build and reorder run inside a write level
 * that is then dropped, and the cost of opening and dropping it counts in their times.
 */
#include <benchmark/benchmark.h>

#include "kit/Kits.h"

namespace {

// A store of 2,000 places, 50,000 parts with 150,000 stock rows and 100,000
// lots, and a kit of 200 lines (parts with minimums, spread over places).
std::shared_ptr<bc::Store> kitStore(int64_t& kit) {
  auto s = bc::Store::create(":memory:", "bench", "Bench Co");
  // Lots use the same place formula as stock, so each lot lies where its part has a stock row:
  // part 1 has stock in places 1, 2 and 3 and lots in 1 and 2. Received days run from 10 to 29,
  // always two digits, so the dates also sort correctly as text.
  s->db->exec(R"(
    BEGIN;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
      INSERT INTO places (id, name, parent, kind, position) SELECT i, 'Room ' || i, NULL, '', i FROM n;
    WITH RECURSIVE n(i) AS (SELECT 41 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
      INSERT INTO places (id, name, parent, kind, position) SELECT i, 'Shelf ' || i, 1 + i % 40, '', i FROM n;
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000)
      INSERT INTO parts (id, name, unit, min) SELECT i, 'Part ' || i, 'piece', 1000 FROM n;
    WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 149999)
      INSERT INTO stock (part, place, qty, about, counted)
      SELECT 1 + i % 50000, 1 + (i * 7 + i / 50000) % 2000, 1000000, 0, '2025-01-01T00:00:00Z' FROM n;
    WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999)
      INSERT INTO lots (part, place, qty, received, used)
      SELECT 1 + i % 50000, 1 + (i * 7 + i / 50000) % 2000, 1000000, '2024-01-' || (10 + i % 20), 0 FROM n;
    INSERT INTO kits (id, name) VALUES (1, 'Big board');
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)
      INSERT INTO kit_lines (kit, part, qty) SELECT 1, i * 97, 2 FROM n;
    INSERT INTO builds (kit, count, status, made) VALUES (1, 1, 'held', '2025-01-01T00:00:00Z');
    COMMIT;
  )");
  // Must match the id given to the kit in the script above.
  kit = 1;
  return s;
}

void BM_Build200Lines(benchmark::State& state) {
  int64_t kit = 0;
  auto s = kitStore(kit);
  for (auto _ : state) {
    // Each build rolls back, so every round builds from the same stock.
    s->begin();
    auto r = bc::Kits::build(*s, kit, 3, std::nullopt, true);
    benchmark::DoNotOptimize(r);
    s->end(false);
  }
}
BENCHMARK(BM_Build200Lines)->Unit(benchmark::kMillisecond);

void BM_Check200Lines(benchmark::State& state) {
  int64_t kit = 0;
  auto s = kitStore(kit);
  for (auto _ : state) {
    auto c = bc::Kits::check(*s, kit, 3, 1);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_Check200Lines)->Unit(benchmark::kMillisecond);

void BM_ReorderEveryPart(benchmark::State& state) {
  int64_t kit = 0;
  auto s = kitStore(kit);
  for (auto _ : state) {
    // As with the build, dropping the level lets every round start from the same rows.
    s->begin();
    auto r = bc::Kits::reorder(*s, std::nullopt);
    benchmark::DoNotOptimize(r);
    s->end(false);
  }
}
BENCHMARK(BM_ReorderEveryPart)->Unit(benchmark::kMillisecond);

} // namespace
