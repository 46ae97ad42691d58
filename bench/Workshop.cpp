#include "Workshop.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "kit/base/Number.h"
#include "kit/store/Store.h"

namespace fs = std::filesystem;
using bc::Number::integer;

namespace bench {
namespace {

// Bump when the generated data changes, so stale caches are rebuilt.
constexpr const char* kVersion = "6";

const char* kResistorValues[] = {"10", "22", "47", "100", "220", "470", "1k", "2k2", "4k7", "10k", "22k", "47k", "100k", "1M"};
const char* kCapValues[] = {"10pF", "22pF", "100pF", "1nF", "10nF", "100nF", "1uF", "4.7uF", "10uF", "100uF"};
const char* kChips[] = {"0402", "0603", "0805", "1206"};
const char* kICs[] = {"LM358", "NE555", "LM317", "ATmega328P", "STM32F103C8", "74HC595", "TL072", "MAX232", "CH340G", "AMS1117"};
const char* kICPackages[] = {"SOIC-8", "DIP-8", "TO-220", "TQFP-32", "LQFP-48", "SOIC-16", "SOT-23", "SOT-223"};
const char* kConnectors[] = {"Pin header 1x", "JST XH ", "USB-C receptacle ", "Terminal block 2x"};
const char* kMakers[] = {"Yageo", "Murata", "TI", "ST", "Microchip", "Samsung", "Vishay", "Kemet", "Würth", "Molex"};

struct PartSpec {
  std::string name, maker, mpn, value, package;
};

PartSpec partSpec(int i) {
  PartSpec p;
  std::string n = integer(i);
  switch (i % 4) {
    case 0: {
      p.value = kResistorValues[(i / 4) % 14];
      p.package = kChips[(i / 56) % 4];
      p.mpn = "RC" + p.package + "-" + n;
      p.name = "Resistor " + p.value + " " + p.package + " " + integer(1 + i % 5) + "% " + p.mpn;
      break;
    }
    case 1: {
      p.value = kCapValues[(i / 4) % 10];
      p.package = kChips[(i / 40) % 4];
      p.mpn = "CL" + p.package + "-" + n;
      p.name = "Capacitor " + p.value + " " + p.package + " X7R " + integer(10 + i % 40) + "V " + p.mpn;
      break;
    }
    case 2: {
      p.package = kICPackages[(i / 4) % 8];
      p.name = std::string(kICs[(i / 32) % 10]) + " " + p.package + " rev " + n;
      p.mpn = std::string(kICs[(i / 32) % 10]) + "-" + n;
      break;
    }
    default: {
      p.name = std::string(kConnectors[(i / 4) % 4]) + integer(2 + i % 20) + " pin v" + n;
      p.mpn = "CONN-" + n;
      break;
    }
  }
  p.maker = kMakers[i % 10];
  return p;
}

std::string csvField(const std::string& s) {
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string placeName(int level, int i) {
  static const char* kinds[] = {"Room ", "Shelf ", "Box ", "Bin "};
  return kinds[level] + integer(i + 1);
}

void makeStore(const std::string& path) {
  fs::remove(path);
  auto store = bc::Store::create(path, "bench", "Bench Workshop");
  auto& db = *store->db;
  std::mt19937 rng(7);
  db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
  db.beginOp();

  // Places: 4 rooms, 8 shelves each, 8 boxes each, about 7 bins each: 2,000 in all.
  std::vector<int64_t> places;
  int remaining = kPlaces;
  auto add = [&](const std::string& name, std::optional<int64_t> parent, const char* kind, int position) {
    db.query("INSERT INTO places (name, parent, kind, position) VALUES (?,?,?,?)", {name, parent, kind, position});
    places.push_back(db.lastID());
    --remaining;
    return db.lastID();
  };
  std::vector<int64_t> boxes;
  for (int r = 0; r < 4; ++r) {
    int64_t room = add(placeName(0, r), std::nullopt, "room", r);
    for (int s = 0; s < 8; ++s) {
      int64_t shelf = add(placeName(1, s), room, "shelf", s);
      for (int b = 0; b < 8; ++b) boxes.push_back(add(placeName(2, b), shelf, "box", b));
    }
  }
  for (size_t i = 0; remaining > 0; ++i) add(placeName(3, int(i / boxes.size())), boxes[i % boxes.size()], "bin", int(i / boxes.size()));
  std::vector<int64_t> bins(places.end() - (kPlaces - 4 - 32 - 256), places.end());

  // Vendors and parts with one pack each.
  for (int v = 0; v < 20; ++v)
    db.query("INSERT INTO vendors (name, site, search, by_words) VALUES (?,?,?,1)",
             {"Vendor " + integer(v + 1), "https://vendor" + integer(v + 1) + ".example", "https://vendor" + integer(v + 1) + ".example/search?q={q}"});
  for (int i = 0; i < kParts; ++i) {
    PartSpec p = partSpec(i);
    std::optional<double> min;
    if (i % 7 == 0) min = double(10 + i % 90);
    db.query("INSERT INTO parts (name, maker, mpn, value, package, unit, min, note) VALUES (?,?,?,?,?,?,?,?)",
             {p.name, p.maker, p.mpn, p.value, p.package, "piece", min, ""});
    db.query("INSERT INTO packs (part, vendor, vendor_pn, label, size) VALUES (?,?,?,?,?)",
             {i + 1, 1 + i % 20, "V-" + p.mpn, "Reel", double(100 * (1 + i % 5))});
  }

  // Stock: three places per part, some approximate, some not counted.
  std::uniform_int_distribution<size_t> pick(0, bins.size() - 1);
  for (int i = 0; i < kStockRows; ++i) {
    int part = 1 + i / 3;
    int64_t place = bins[(size_t(part) * 7 + size_t(i % 3) * 613) % bins.size()];
    std::optional<double> qty;
    if (i % 11 != 0) qty = double(rng() % 500);
    db.query("INSERT OR IGNORE INTO stock (part, place, qty, about, counted) VALUES (?,?,?,?,?)",
             {part, place, qty, i % 13 == 0 ? 1 : 0, qty ? "2026-0" + integer(1 + i % 9) + "-1" + integer(i % 10) + "T10:00:00Z" : ""});
  }

  // Lots for the parts of the build kit, so a build takes from lots oldest first.
  for (int line = 0; line < 200; ++line) {
    int part = 1 + line * 17;
    auto where = db.query("SELECT place FROM stock WHERE part = ? ORDER BY place", {part});
    for (auto& w : where) {
      db.query("UPDATE stock SET qty = 100000, about = 0 WHERE part = ? AND place = ?", {part, w["place"].int_()});
      db.query("INSERT INTO lots (part, order_line, place, qty, received, date_code, expiry, cost) VALUES (?,?,?,?,?,?,?,?)",
               {part, std::nullopt, w["place"].int_(), 100000.0, "2025-0" + integer(1 + line % 9) + "-01", "", "", 0.01});
    }
  }

  // Kits: the first has 200 lines, the rest 20 each.
  for (int k = 0; k < kKits; ++k) {
    db.query("INSERT INTO kits (name) VALUES (?)", {"Kit " + integer(k + 1)});
    int lines = k == 0 ? 200 : 20;
    for (int l = 0; l < lines; ++l) {
      int part = k == 0 ? 1 + l * 17 : 1 + int((size_t(k) * 131 + size_t(l) * 997) % kParts);
      db.query("INSERT INTO kit_lines (kit, part, qty) VALUES (?,?,?)", {k + 1, part, double(1 + l % 4)});
    }
  }

  // History: a million records, mostly stock counts spread over two years.
  for (int i = 0; i < kHistoryRows; ++i) {
    int part = 1 + int(rng() % kParts);
    int64_t place = bins[pick(rng)];
    int day = int(rng() % 700);
    std::string t = "2025-" + std::string(day / 28 % 12 < 9 ? "0" : "") + integer(1 + day / 28 % 12) + "-" +
                    (day % 28 < 9 ? "0" : "") + integer(1 + day % 28) + "T12:00:00Z";
    if (day >= 350) t.replace(0, 4, "2026");
    bool stock = i % 5 != 0;
    db.query("INSERT INTO history (t, who, action, tbl, row, before, after) VALUES (?,?,?,?,?,?,?)",
             {t, "bench", "change", stock ? "stock" : "parts",
              stock ? "{\"part\":" + integer(part) + ",\"place\":" + integer(place) + "}" : "{\"id\":" + integer(part) + "}",
              "", ""});
  }
  db.endOp(true);
  db.exec("PRAGMA journal_mode = DELETE; ANALYZE; VACUUM");
}

void makePartsList(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "Reference,Qty,Value,Package,MPN,Description\n";
  for (int i = 0; i < kListLines; ++i) {
    int part = 1 + (i * 37) % kParts;
    PartSpec p = partSpec(part - 1);
    std::string ref = (i % 4 == 0 ? "R" : i % 4 == 1 ? "C" : i % 4 == 2 ? "U" : "J") + integer(i + 1);
    std::string mpn = i % 3 == 0 ? p.mpn : "";                        // a third by part number
    std::string name = i % 10 == 9 ? "Unknown widget " + integer(i) : p.name;  // some that match nothing
    out << ref << "," << (1 + i % 4) << "," << csvField(p.value) << "," << csvField(p.package) << "," << csvField(mpn)
        << "," << csvField(name) << "\n";
  }
}

void makeImportTable(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "Name,Manufacturer,MPN,Value,Package,Unit,Min,Location,Qty,Supplier,Supplier PN,Note\n";
  for (int i = 0; i < kImportRows; ++i) {
    // Every 50th row names a part of an earlier row again, as tables with
    // repeated lines do, so the import also matches.
    PartSpec p = partSpec((i % 50 == 49 ? i - 7 : i) + 1000000);
    std::string place = "Store " + integer(1 + i % 3) + "/Rack " + integer(1 + i % 20) + "/Drawer " + integer(1 + i % 50);
    out << csvField(p.name) << "," << csvField(p.maker) << "," << csvField(p.mpn) << "," << csvField(p.value) << ","
        << csvField(p.package) << ",pcs," << (i % 5 == 0 ? integer(20) : "") << "," << csvField(place) << ","
        << (i % 17 == 0 ? "~" + integer(i % 300) : integer(i % 1000)) << ",Vendor " << (1 + i % 20) << ",V-"
        << csvField(p.mpn) << ",imported\n";
  }
}

std::string cacheFolder() {
  if (const char* env = std::getenv("BC_BENCH_DATA")) return env;
  return (fs::current_path() / "bench-data").string();
}

} // namespace

const Workshop& workshop() {
  static const Workshop w = [] {
    Workshop w;
    w.folder = cacheFolder();
    fs::create_directories(w.folder);
    w.store = w.folder + "/workshop-v" + kVersion + ".brindlecove";
    w.partsList = w.folder + "/parts-list-v" + kVersion + ".csv";
    w.importTable = w.folder + "/import-v" + kVersion + ".csv";
    if (!fs::exists(w.store)) {
      std::string tmp = w.store + ".making";
      makeStore(tmp);
      fs::rename(tmp, w.store);
    }
    if (!fs::exists(w.partsList)) makePartsList(w.partsList);
    if (!fs::exists(w.importTable)) makeImportTable(w.importTable);
    return w;
  }();
  return w;
}

bc::Store& workshopStore() {
  static std::shared_ptr<bc::Store> store = bc::Store::open(workshop().store, "bench");
  return *store;
}

std::string copyOfStore(const std::string& name) {
  std::string path = workshop().folder + "/" + name + ".brindlecove";
  fs::copy_file(workshop().store, path, fs::copy_options::overwrite_existing);
  return path;
}

} // namespace bench
