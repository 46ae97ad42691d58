// Purchasing on a store of 10,000 orders per scale: the order list with
// every order's status, the orders still expecting goods, one order's
// receiving lines, and a buy list of 2,000 open wants per scale. The store
// is small beside the workshop (its own file, made once with plain SQL and
// kept in the cache folder).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>

#include "Scaled.h"
#include "Workshop.h"
#include "kit/base/Number.h"
#include "kit/buy/Buy.h"
#include "kit/buy/Receive.h"

namespace fs = std::filesystem;
using bc::Number::integer;

namespace {

// Bump when the generated data changes, so a stale file is made again.
constexpr const char* kVersion = "4";
constexpr int kLinesPerOrder = 5;
constexpr int kVendors = 20;

void makeOrdersStore(const std::string& path, const bench::Size& size) {
  const int kOrders = size.orders(), kParts = size.orderParts(), kOpenWants = size.openWants();
  fs::remove(path);
  auto store = bc::Store::create(path, "bench", "Bench Orders");
  auto& db = *store->db;
  db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
  db.beginOp();
  db.query("INSERT INTO places (name, kind, position) VALUES ('Shelf', 'shelf', 0)");
  for (int v = 0; v < kVendors; ++v)
    db.query("INSERT INTO vendors (name, site, search, by_words) VALUES (?,?,?,?)",
             {"Vendor " + integer(v + 1), "https://vendor" + integer(v + 1) + ".example",
              "https://vendor" + integer(v + 1) + ".example/search?q={q}", v % 2});
  for (int p = 0; p < kParts; ++p) {
    db.query("INSERT INTO parts (name, maker, mpn, value, package, unit, min, note) VALUES (?,?,?,?,?,?,?,?)",
             {"Part " + integer(p + 1) + " 0603", "Maker", "MPN-" + integer(p + 1), "", "0603", "piece",
              std::nullopt, ""});
    db.query("INSERT INTO packs (part, vendor, vendor_pn, label, size) VALUES (?,?,?,?,?)",
             {p + 1, 1 + p % kVendors, "V-" + integer(p + 1), "Reel", double(100 * (1 + p % 5))});
  }
  for (int o = 0; o < kOrders; ++o) {
    // Most orders placed; the later ones not all received yet.
    std::string placed = o % 10 == 9 ? "" : "2025-" + std::string(o % 12 < 9 ? "0" : "") + integer(1 + o % 12) + "-15";
    db.query("INSERT INTO orders (vendor, made, placed, number, tracking, paid, shipping, tax) VALUES (?,?,?,?,?,?,?,?)",
             {1 + o % kVendors, "2025-01-01T10:00:00Z", placed, "SO-" + integer(o + 1), "1Z999AA10123456784",
              o % 3 ? std::optional<double>(100.0 + o % 50) : std::nullopt, 4.5, std::nullopt});
    int64_t order = db.lastID();
    for (int l = 0; l < kLinesPerOrder; ++l) {
      int part = 1 + (o * 7 + l * 131) % kParts;
      double size = double(100 * (1 + (part - 1) % 5));
      db.query("INSERT INTO order_lines (order_id, part, pack, packs, qty, price, projects, closed) "
               "VALUES (?,?,?,?,?,?,?,?)",
               {order, part, part, 2.0, 2 * size, 1.5 + l, "Amp, Board", (o + l) % 17 == 0 ? 1 : 0});
      int64_t line = db.lastID();
      // Earlier orders arrived whole, later ones in part or not at all.
      int lots = o < kOrders * 8 / 10 ? 2 : (o + l) % 3;
      for (int k = 0; k < lots; ++k)
        db.query("INSERT INTO lots (part, order_line, place, qty, received, date_code, expiry, cost) "
                 "VALUES (?,?,1,?,?,'','',?)",
                 {part, line, size, "2025-06-01", 0.01 * (1 + l)});
    }
  }
  for (int w = 0; w < kOpenWants; ++w)
    db.query("INSERT INTO wants (part, qty, project, made) VALUES (?,?,?,?)",
             {1 + (w * 3) % kParts, double(1 + w % 250), w % 4 ? "Amp" : "", "2025-01-01T10:00:00Z"});
  db.endOp(true);
  db.exec("PRAGMA journal_mode = DELETE; ANALYZE; VACUUM");
}

bc::Store& ordersStore(int scale = 1) {
  static std::map<int, std::shared_ptr<bc::Store>> open;
  auto& store = open[scale];
  if (!store) {
    bench::Size size{scale};
    std::string path = bench::cacheFolder() + "/orders-v" + kVersion + "-x" + integer(scale) + ".brindlecove";
    if (!fs::exists(path)) {
      fs::create_directories(bench::cacheFolder());
      std::string tmp = path + ".making";
      makeOrdersStore(tmp, size);
      fs::rename(tmp, path);
    }
    store = bc::Store::open(path, "bench");
  }
  return *store;
}

} // namespace

static void orders(benchmark::State& state) {
  auto& s = ordersStore(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(bc::Buy::orders(s));
}
BENCHMARK(orders)->Name("Buy/orders")->Apply(bench::atEveryScale);

static void openOrders(benchmark::State& state) {
  auto& s = ordersStore();
  for (auto _ : state) benchmark::DoNotOptimize(bc::Receive::openOrders(s));
}
BENCHMARK(openOrders)->Name("Receive/openOrders/10k")->Unit(benchmark::kMillisecond);

// The floor under the order list: the listing statement alone, without statuses.
static void ordersQuery(benchmark::State& state) {
  auto& s = ordersStore(int(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(s.db->query(
        "SELECT o.id, v.name, o.made, o.placed, o.number, o.tracking, o.paid, (SELECT COUNT(*) FROM order_lines l "
        "WHERE l.order_id = o.id AND l.gone = 0) AS n FROM orders o JOIN vendors v ON v.id = o.vendor WHERE o.gone = "
        "0 ORDER BY o.id"));
}
BENCHMARK(ordersQuery)->Name("Baseline/ordersQuery")->Apply(bench::atEveryScale);

// For comparison: each order's status by itself, two statements per order.
static void statusOneByOne(benchmark::State& state) {
  auto& s = ordersStore();
  for (auto _ : state)
    for (int64_t order = 1; order <= bench::Size{}.orders(); ++order) benchmark::DoNotOptimize(bc::Receive::orderStatus(s, order));
}
BENCHMARK(statusOneByOne)->Name("Receive/orderStatus/each10k")->Unit(benchmark::kMillisecond);

static void lineRows(benchmark::State& state) {
  auto& s = ordersStore();
  for (auto _ : state) benchmark::DoNotOptimize(bc::Receive::lineRows(s, bench::Size{}.orders()));
}
BENCHMARK(lineRows)->Name("Receive/lineRows")->Unit(benchmark::kMicrosecond);

static void buyList(benchmark::State& state) {
  auto& s = ordersStore();
  for (auto _ : state) benchmark::DoNotOptimize(bc::Buy::buyList(s));
}
BENCHMARK(buyList)->Name("Buy/buyList/2000wants")->Unit(benchmark::kMillisecond);

// The year for the books over all 10,000 orders (9,000 placed in the year,
// the rest dated by the day they were made): both tables, the read-me and
// one receipt listing per order, written into a folder beside the store.
static void yearFolder(benchmark::State& state) {
  auto& s = ordersStore();
  const std::string parent = bench::workshop().folder + "/year-export";
  fs::create_directories(parent);
  for (auto _ : state) benchmark::DoNotOptimize(bc::Receive::yearFolder(s, "2025", parent));
  fs::remove_all(parent);
}
BENCHMARK(yearFolder)->Name("Receive/yearFolder/10k")->Unit(benchmark::kMillisecond);
