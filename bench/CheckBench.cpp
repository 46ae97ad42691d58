// Checking a long parts list against a large store.
#include <benchmark/benchmark.h>

#include <string>

#include "kit/Check.h"
#include "kit/Store.h"

namespace {

// 50,000 parts (every tenth a resistor with a value and a chip size), three
// stock rows for each, a pack and a nickname for some, and a few held builds.
std::shared_ptr<bc::Store> largeStore() {
  static std::shared_ptr<bc::Store> store = [] {
    auto s = bc::Store::create(":memory:", "bench", "Bench Co");
    s->begin();
    for (int p = 0; p < 50; ++p)
      s->db->query("INSERT INTO places (name, kind, position) VALUES (?, 'bin', ?)", {"Bin " + std::to_string(p), p});
    const char *sizes[] = {"0402", "0603", "0805", "1206"};
    for (int i = 1; i <= 50000; ++i) {
      std::string n = std::to_string(i);
      bool resistor = i % 10 == 0;
      s->db->query(
          "INSERT INTO parts (id, name, maker, mpn, value, package, unit, note) VALUES (?,?,?,?,?,?,'piece','')",
          {i, resistor ? "Resistor " + n : "Part " + n, "Maker", "MPN-" + n,
           resistor ? std::to_string(i % 1000 + 1) + "k" : "", resistor ? std::string("R_") + sizes[i % 4] : "SOIC-8"});
      for (int k = 0; k < 3; ++k)
        s->db->query("INSERT INTO stock (part, place, qty, about, counted) VALUES (?,?,?,0,'x')",
                     {i, 1 + (i + k) % 50, double(i % 7)});
      if (i % 5 == 0)
        s->db->query("INSERT INTO packs (part, vendor, vendor_pn, label, size) VALUES (?, 1, ?, '', 1)", {i, "V-" + n});
      if (i % 7 == 0)
        s->db->query("INSERT INTO nicknames (part, text, squashed) VALUES (?,?,?)", {i, "House " + n, "house" + n});
    }
    for (int k = 1; k <= 20; ++k) {
      s->db->query("INSERT INTO kits (id, name) VALUES (?, 'Kit')", {k});
      for (int l = 0; l < 30; ++l)
        s->db->query("INSERT INTO kit_lines (kit, part, qty) VALUES (?,?,1)", {k, k * 1000 + l});
      s->db->query("INSERT INTO builds (kit, count, status, made) VALUES (?, 2, 'held', 'x')", {k});
    }
    s->end(true);
    return s;
  }();
  return store;
}

// A list of 1,000 lines: part numbers, vendor numbers, nicknames, values with
// packages, names and lines that match nothing.
std::vector<bc::Line> longList() {
  std::vector<bc::Line> lines;
  for (int i = 0; i < 1000; ++i) {
    bc::Line l(i + 2);
    int p = (i * 37) % 50000 + 1;
    switch (i % 6) {
    case 0:
      l.mpn = "mpn " + std::to_string(p);
      break;
    case 1:
      l.vendorPN = "v-" + std::to_string(p - p % 5 + 5);
      break;
    case 2:
      l.name = "house-" + std::to_string(p - p % 7 + 7);
      break;
    case 3:
      l.value = std::to_string(i % 1000 + 1) + "k";
      l.package = "0603";
      l.refs = "R" + std::to_string(i);
      break;
    case 4:
      l.name = "part " + std::to_string(p);
      break;
    case 5:
      l.name = "nothing like it " + std::to_string(i);
      break;
    }
    l.qty = 2;
    lines.push_back(std::move(l));
  }
  return lines;
}

void BM_CheckRun1000Lines(benchmark::State &state) {
  auto store = largeStore();
  auto lines = longList();
  for (auto _ : state) {
    auto outcome = bc::Check::run(*store, lines, 10, {});
    benchmark::DoNotOptimize(outcome);
  }
}
BENCHMARK(BM_CheckRun1000Lines)->Unit(benchmark::kMillisecond);

// One line on its own reads the whole parts table.
void BM_CheckMatchOneLine(benchmark::State &state) {
  auto store = largeStore();
  bc::Line l(2);
  l.value = "4k7";
  l.package = "0603";
  for (auto _ : state) {
    auto m = bc::Check::match(*store, l);
    benchmark::DoNotOptimize(m);
  }
}
BENCHMARK(BM_CheckMatchOneLine)->Unit(benchmark::kMillisecond);

} // namespace
