/*
 * Times the due list and the count queue against one large in-memory store. The first benchmark to
 * run fills the store and the others reuse it, so a change left behind by one would alter the work
 * of the next. Every date is reckoned back from 2025-06-30, which keeps the work the same whatever
 * day it runs.
 */
#include <benchmark/benchmark.h>

#include "kit/Counting.h"

namespace {

// A large store: 2,000 places (40 rooms of 49 shelves), 50,000 parts,
// 150,000 stock rows and 1,000,000 history records of stock over a year.
std::shared_ptr<bc::Store> largeStore() {
  // The library may call a benchmark function several times to settle its iteration count; the
  // static keeps those calls from filling the store again.
  static std::shared_ptr<bc::Store> store = [] {
    auto s = bc::Store::create(":memory:", "bench", "Bench Co");
    // The i / 50000 term keeps a part's three stock rows apart: part 1 comes from i = 0, 50000 and
    // 100000 and lands in places 1, 2 and 3, where i * 7 alone would give place 1 each time.
    s->db->exec(R"(
      BEGIN;
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
        INSERT INTO places (id, name, parent, kind, position) SELECT i, 'Room ' || i, NULL, '', i FROM n;
      WITH RECURSIVE n(i) AS (SELECT 41 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
        INSERT INTO places (id, name, parent, kind, position) SELECT i, 'Shelf ' || i, 1 + i % 40, '', i FROM n;
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000)
        INSERT INTO parts (id, name, unit) SELECT i, 'Part ' || i, 'piece' FROM n;
      WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 149999)
        INSERT INTO stock (part, place, qty, about, counted)
        SELECT 1 + i % 50000, 1 + (i * 7 + i / 50000) % 2000, i % 17, 0,
               strftime('%Y-%m-%dT%H:%M:%SZ', '2025-06-30', '-' || (i % 200) || ' days') FROM n;
      WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999)
        INSERT INTO history (t, who, action, tbl, row, before, after)
        SELECT strftime('%Y-%m-%dT%H:%M:%SZ', '2025-06-30', '-' || (i % 365) || ' days'), 'bench', 'change', 'stock',
               '{"part":' || (1 + i % 50000) || ',"place":' || (1 + i % 2000) || '}', '', '' FROM n;
      COMMIT;
    )");
    return s;
  }();
  return store;
}

void BM_DueList(benchmark::State& state) {
  auto s = largeStore();
  for (auto _ : state) {
    auto due = bc::Counting::due(*s, "2025-06-30", 5);
    benchmark::DoNotOptimize(due);
  }
}
BENCHMARK(BM_DueList)->Unit(benchmark::kMillisecond);

void BM_FullCountQueue(benchmark::State& state) {
  auto s = largeStore();
  for (auto _ : state) {
    auto q = bc::Counting::queue(*s, std::nullopt);
    benchmark::DoNotOptimize(q);
  }
}
BENCHMARK(BM_FullCountQueue)->Unit(benchmark::kMillisecond);

void BM_QueueOfOneRoom(benchmark::State& state) {
  auto s = largeStore();
  for (auto _ : state) {
    // Place 7 is a room; the shelves with i % 40 = 6 hang under it: 46, 86 and so on up to 1966.
    auto q = bc::Counting::queue(*s, 7);
    benchmark::DoNotOptimize(q);
  }
}
BENCHMARK(BM_QueueOfOneRoom)->Unit(benchmark::kMillisecond);

} // namespace
