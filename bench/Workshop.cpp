/*
 * Builds the benchmark data on disk, a store and two comma separated tables, and hands out their
 * paths or an open store. A request goes through workshop or workshopWithOrders, which look in a
 * map kept for the run and then call ensure, which runs a maker only when the file is missing. The
 * makers share partSpec, so an index gives the same part text in the store and in the tables. Rows
 * point at each other by computed ids, so the stock, kits, orders and wants rely on the insert
 * order in makeStore. Order stores start as copies of the scale 1 store, which is therefore made
 * first.
 */
#include "Workshop.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <vector>

#include "kit/base/Number.h"
#include "kit/store/Store.h"

namespace fs = std::filesystem;
using bc::Number::integer;

namespace bench {
namespace {

// Bump when the generated data changes, so stale caches are rebuilt.
constexpr const char* kVersion = "9";

// partSpec has the lengths of these tables written into its arithmetic: 14 values times 4 kinds of
// part gives its 56, 10 times 4 gives 40 and 8 times 4 gives 32. After adding or removing an
// entry, change the matching modulus and divisor too, or entries are left out or read past the
// end.
const char* kResistorValues[] = {"10", "22", "47", "100", "220", "470", "1k", "2k2", "4k7", "10k", "22k", "47k", "100k", "1M"};
const char* kCapValues[] = {"10pF", "22pF", "100pF", "1nF", "10nF", "100nF", "1uF", "4.7uF", "10uF", "100uF"};
const char* kChips[] = {"0402", "0603", "0805", "1206"};
const char* kICs[] = {"LM358", "NE555", "LM317", "ATmega328P", "STM32F103C8", "74HC595", "TL072", "MAX232", "CH340G", "AMS1117"};
const char* kICPackages[] = {"SOIC-8", "DIP-8", "TO-220", "TQFP-32", "LQFP-48", "SOIC-16", "SOT-23", "SOT-223"};
const char* kConnectors[] = {"Pin header 1x", "JST XH ", "USB-C receptacle ", "Terminal block 2x"};
const char* kMakers[] = {"Yageo", "Murata", "TI", "ST", "Microchip", "Samsung", "Vishay", "Kemet", "Würth", "Molex"};

// Fields that a kind of part lacks stay empty: chips in the third case have no value, connectors
// neither value nor package.
struct PartSpec {
  std::string name, maker, mpn, value, package;
};

// Depends on nothing but i, with i % 4 choosing the kind and the higher digits choosing from the
// tables. For i = 60 the kind is a resistor, 60 / 4 % 14 = 1 gives "22", 60 / 56 = 1 gives "0603",
// and the part number is RC0603-60. The index ends up in each part number, which keeps them
// distinct.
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
      // Some table entries end in "1x" or "2x" so that the pin count joins on: i = 3 gives "Pin
      // header 1x5 pin v3".
      p.name = std::string(kConnectors[(i / 4) % 4]) + integer(2 + i % 20) + " pin v" + n;
      p.mpn = "CONN-" + n;
      break;
    }
  }
  p.maker = kMakers[i % 10];
  return p;
}

// Quotes a field only when it holds a comma, a quote or a line feed, and doubles the quotes
// inside, so 5" pin is written as "5"" pin".
std::string csvField(const std::string& s) {
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The level must be 0 to 3, as it indexes the table directly. Names count from 1 while the stored
// positions count from 0.
std::string placeName(int level, int i) {
  static const char* kinds[] = {"Room ", "Shelf ", "Box ", "Bin "};
  return kinds[level] + integer(i + 1);
}

void makeStore(const std::string& path, const Size& size) {
  // A stopped run can leave its temporary file here, and the ids used below count on starting from
  // an empty store.
  fs::remove(path);
  auto store = bc::Store::create(path, "bench", "Bench Workshop");
  auto& db = *store->db;
  std::mt19937 rng(7);
  // Without a journal a crash can ruin the file, which is acceptable because ensure renames it
  // only once it is finished. The settings come before beginOp because SQLite does not change them
  // inside a transaction.
  db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
  db.beginOp();

  // Places, room after room, so a room's places have the same ids at every
  // scale: the room, 8 shelves, 8 boxes on each, then 427 bins in turn over
  // its boxes. The last bin of every room is gone.
  constexpr int kBinsPerRoom = Size::kPlacesPerRoom - 1 - 8 - 64;
  std::vector<std::vector<int64_t>> bins(size_t(size.rooms()));  // live bins by room
  std::vector<int64_t> allBins;
  // Returns the new row's id, which the caller passes as the parent of the next level down, so
  // parents must be added before their children.
  auto add = [&](const std::string& name, std::optional<int64_t> parent, const char* kind, int position) {
    db.query("INSERT INTO places (name, parent, kind, position) VALUES (?,?,?,?)", {name, parent, kind, position});
    return db.lastID();
  };
  for (int r = 0; r < size.rooms(); ++r) {
    int64_t room = add(placeName(0, r), std::nullopt, "room", r);
    std::vector<int64_t> boxes;
    for (int s = 0; s < 8; ++s) {
      int64_t shelf = add(placeName(1, s), room, "shelf", s);
      for (int b = 0; b < 8; ++b) boxes.push_back(add(placeName(2, b), shelf, "box", b));
    }
    for (int i = 0; i < kBinsPerRoom; ++i) {
      // i % 64 goes round the room's boxes and i / 64 counts the rounds. With 427 bins that is six
      // full rounds and 43 more, so the first 43 boxes hold seven bins and the others six.
      int64_t bin = add(placeName(3, i / 64), boxes[size_t(i % 64)], "bin", i / 64);
      bins[size_t(r)].push_back(bin);
      allBins.push_back(bin);
    }
    db.query("UPDATE places SET gone = 1 WHERE id = ?", {bins[size_t(r)].back()});
  }

  // Vendors and parts with one pack each; every 101st part is gone.
  for (int v = 0; v < 20; ++v)
    db.query("INSERT INTO vendors (name, site, search, by_words) VALUES (?,?,?,1)",
             {"Vendor " + integer(v + 1), "https://vendor" + integer(v + 1) + ".example", "https://vendor" + integer(v + 1) + ".example/search?q={q}"});
  for (int i = 0; i < size.parts(); ++i) {
    PartSpec p = partSpec(i);
    std::optional<double> min;
    if (i % 7 == 0) min = double(10 + i % 90);
    db.query("INSERT INTO parts (name, maker, mpn, value, package, unit, min, note, gone) VALUES (?,?,?,?,?,?,?,?,?)",
             {p.name, p.maker, p.mpn, p.value, p.package, "piece", min, "", i % 101 == 100 ? 1 : 0});
    // Part and pack are both inserted once per pass, so both get id i + 1. addOrders repeats this
    // numbering, the vendor rule and the pack size rule, so they must be changed together.
    db.query("INSERT INTO packs (part, vendor, vendor_pn, label, size) VALUES (?,?,?,?,?)",
             {i + 1, 1 + i % 20, "V-" + p.mpn, "Reel", double(100 * (1 + i % 5))});
  }

  // Stock: three bins of its own room per part, some approximate, some not counted.
  for (int i = 0; i < size.stockRows(); ++i) {
    int part = 1 + i / 3;
    const auto& roomBins = bins[size_t((part - 1) / Size::kPartsPerRoom)];
    // The steps of 613 land on three different bins, since 613 and 1226 leave 186 and 372 when
    // divided by 427. Part 1 gets indexes 7, 193 and 379.
    int64_t place = roomBins[(size_t(part) * 7 + size_t(i % 3) * 613) % roomBins.size()];
    std::optional<double> qty;
    // A number is drawn only for counted rows. The seed is fixed, so an added or dropped draw
    // shifts the quantities after it and the history as well.
    if (i % 11 != 0) qty = double(rng() % 500);
    db.query("INSERT OR IGNORE INTO stock (part, place, qty, about, counted) VALUES (?,?,?,?,?)",
             {part, place, qty, i % 13 == 0 ? 1 : 0, qty ? "2026-0" + integer(1 + i % 9) + "-1" + integer(i % 10) + "T10:00:00Z" : ""});
  }

  // Lots for the parts of the build kit, so a build takes from lots oldest first.
  for (int line = 0; line < 200; ++line) {
    // The same parts as the lines of the first kit below, 1, 18, 35 and so on up to 3384, which
    // all lie in the first room. Each of their stock rows is raised to 100000 and gets one lot of
    // the same quantity, so stock and lots agree.
    int part = 1 + line * 17;
    auto where = db.query("SELECT place FROM stock WHERE part = ? ORDER BY place", {part});
    for (auto& w : where) {
      db.query("UPDATE stock SET qty = 100000, about = 0 WHERE part = ? AND place = ?", {part, w["place"].int_()});
      db.query("INSERT INTO lots (part, order_line, place, qty, received, date_code, expiry, cost) VALUES (?,?,?,?,?,?,?,?)",
               {part, std::nullopt, w["place"].int_(), 100000.0, "2025-0" + integer(1 + line % 9) + "-01", "", "", 0.01});
    }
  }

  // Kits: the first has 200 lines, the rest 20 each.
  for (int k = 0; k < size.kits(); ++k) {
    db.query("INSERT INTO kits (name) VALUES (?)", {"Kit " + integer(k + 1)});
    int lines = k == 0 ? 200 : 20;
    for (int l = 0; l < lines; ++l) {
      // The products are taken as size_t so that they cannot overflow an int at large scales.
      // Within a kit the 20 parts differ, because 19 * 997 is less than the smallest number of
      // parts.
      int part = k == 0 ? 1 + l * 17 : 1 + int((size_t(k) * 131 + size_t(l) * 997) % size_t(size.parts()));
      db.query("INSERT INTO kit_lines (kit, part, qty) VALUES (?,?,?)", {k + 1, part, double(1 + l % 4)});
    }
  }

  // History: mostly stock counts spread over two years.
  std::uniform_int_distribution<size_t> pick(0, allBins.size() - 1);
  for (int i = 0; i < size.historyRows(); ++i) {
    int part = 1 + int(rng() % unsigned(size.parts()));
    int64_t place = allBins[pick(rng)];
    int day = int(rng() % 700);
    // Months are taken as 28 days long, so each date exists, February included. The zero is added
    // by testing the number before 1 is added: day 400 gives month index 2 and day index 8, so
    // "03" and "09", and the year becomes 2026.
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
  // These run after endOp because SQLite refuses VACUUM inside a transaction. Delete mode leaves
  // the store in a single file, which the plain file copies in addOrders and copyOfStore need.
  db.exec("PRAGMA journal_mode = DELETE; ANALYZE; VACUUM");
}

void makePartsList(const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "Reference,Qty,Value,Package,MPN,Description\n";
  for (int i = 0; i < kListLines; ++i) {
    // i * 37 stays below 50,000 for the 1,000 lines, so no part comes twice.
    int part = 1 + (i * 37) % kListParts;
    PartSpec p = partSpec(part - 1);
    // The letter fits the part's kind although it is taken from i: 37 leaves 1 when divided by 4,
    // so i * 37 and i have the same remainder.
    std::string ref = (i % 4 == 0 ? "R" : i % 4 == 1 ? "C" : i % 4 == 2 ? "U" : "J") + integer(i + 1);
    std::string mpn = i % 3 == 0 ? p.mpn : "";                        // a third by part number
    std::string name = i % 10 == 9 ? "Unknown widget " + integer(i) : p.name;  // some that match nothing
    out << ref << "," << (1 + i % 4) << "," << csvField(p.value) << "," << csvField(p.package) << "," << csvField(mpn)
        << "," << csvField(name) << "\n";
  }
}

void makeImportTable(const std::string& path, const Size& size) {
  std::ofstream out(path, std::ios::binary);
  out << "Name,Manufacturer,MPN,Value,Package,Unit,Min,Location,Qty,Supplier,Supplier PN,Note\n";
  // The million added to the index lies beyond the store's own parts at the scales in use, so the
  // rows bring new part numbers. Row 49 repeats row 42, which is an ordinary row.
  for (int i = 0; i < size.importRows(); ++i) {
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

// Makes a file through a name of its own, so a run that stops half way
// never leaves a half file under the name that is kept.
template <typename Make>
void ensure(const std::string& path, Make make) {
  // Only existence is checked, not content, so whatever shapes a file has to be part of its name.
  // If make throws, the rename is not reached, and the next run writes over the leftover.
  if (fs::exists(path)) return;
  std::string tmp = path + ".making";
  make(tmp);
  fs::rename(tmp, path);
}

} // namespace

std::string cacheFolder() {
  if (const char* env = std::getenv("BC_BENCH_DATA")) return env;
  return (fs::current_path() / "bench-data").string();
}

// The lock is held while the files are made, so a second caller waits instead of making them too.
// References into a std::map stay valid as other scales are added, so callers may keep the result.
const Workshop& workshop(int scale) {
  static std::map<int, Workshop> made;
  static std::mutex lock;
  std::lock_guard guard(lock);
  auto found = made.find(scale);
  if (found != made.end()) return found->second;
  Workshop w;
  w.size.scale = scale;
  w.folder = cacheFolder();
  fs::create_directories(w.folder);
  const std::string tag = std::string("-v") + kVersion + "-x" + integer(scale);
  w.store = w.folder + "/workshop" + tag + ".brindlecove";
  // The scale is left out of this name because makePartsList does not use it, so all scales share
  // one file.
  w.partsList = w.folder + "/parts-list-v" + kVersion + ".csv";
  w.importTable = w.folder + "/import" + tag + ".csv";
  ensure(w.store, [&](const std::string& path) { makeStore(path, w.size); });
  ensure(w.partsList, makePartsList);
  ensure(w.importTable, [&](const std::string& path) { makeImportTable(path, w.size); });
  return made.emplace(scale, std::move(w)).first->second;
}

bc::Store& workshopStore(int scale) {
  static std::map<int, std::shared_ptr<bc::Store>> open;
  auto& store = open[scale];
  // The entry is made empty first and filled here. If opening throws, it stays empty and the next
  // call tries again.
  if (!store) store = bc::Store::open(workshop(scale).store, "bench");
  return *store;
}

namespace {

constexpr int kOrderLines = 5;

// Adds the orders (and the wanted parts) to a copy of the workshop store.
void addOrders(const std::string& path, int orders, int buyLines) {
  const Size size;  // scale 1
  fs::copy_file(workshop().store, path, fs::copy_options::overwrite_existing);
  auto store = bc::Store::open(path, "bench");
  auto& db = *store->db;
  db.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
  db.beginOp();
  // Part p has one pack, also numbered p, of vendor 1 + (p - 1) % 20.
  constexpr int kVendors = 20;
  const int partsPerVendor = size.parts() / kVendors;
  for (int o = 0; o < orders; ++o) {
    const int vendor = 1 + o % kVendors;
    // Most orders placed; the later ones not all received yet.
    std::string placed = o % 10 == 9 ? "" : "2025-" + std::string(o % 12 < 9 ? "0" : "") + integer(1 + o % 12) + "-15";
    db.query("INSERT INTO orders (vendor, made, placed, number, tracking, paid, shipping, tax) VALUES (?,?,?,?,?,?,?,?)",
             {vendor, "2025-0" + integer(1 + o % 9) + "-0" + integer(1 + o % 9) + "T10:00:00Z", placed,
              "SO-" + integer(o + 1), o % 4 ? "1Z999AA1012345678" + integer(o % 10) : "",
              o % 3 ? std::optional<double>(100.0 + o % 50) : std::nullopt, 4.5, std::nullopt});
    const int64_t order = db.lastID();
    for (int l = 0; l < kOrderLines; ++l) {
      // Stepping by 20 from the vendor's own number stays on parts whose pack is from that vendor.
      // For o = 23 and l = 1 the vendor is 4 and the part is 4 + 20 * 292 = 5844, and 1 + 5843 %
      // 20 is 4 again. The highest result is 50,000, the last part at scale 1.
      const int part = vendor + kVendors * ((o * 7 + l * 131) % partsPerVendor);
      const double packSize = double(100 * (1 + (part - 1) % 5));
      db.query("INSERT INTO order_lines (order_id, part, pack, packs, qty, price, projects, closed) VALUES (?,?,?,?,?,?,?,?)",
               {order, part, part, 2.0, 2 * packSize, 1.5 + l, "Amp, Board", (o + l) % 17 == 0 ? 1 : 0});
      const int64_t line = db.lastID();
      // Earlier orders arrived whole, later ones in part or not at all,
      // into a bin where the part lies.
      const int lots = o < orders * 8 / 10 ? 2 : (o + l) % 3;
      // Each lot holds one pack and the line ordered two, so two lots make it complete. With
      // 10,000 orders the first 8,000 get two lots on each line; after that (o + l) % 3 gives
      // none, one or two.
      for (int k = 0; k < lots; ++k)
        db.query("INSERT INTO lots (part, order_line, place, qty, received, date_code, expiry, cost) "
                 "VALUES (?, ?, (SELECT place FROM stock WHERE part = ? ORDER BY place LIMIT 1), ?, ?, '', '', ?)",
                 {part, line, part, packSize, "2025-06-01", 0.01 * (1 + l)});
    }
  }
  // The wanted parts: the first live ones, each wanted once with its pack,
  // so every vendor gets a twentieth of them.
  for (int w = 0, part = 1; w < buyLines; ++part) {
    // The same test that marks parts as gone in makeStore. w is not advanced here, so a skipped
    // part does not use up a want: the 101st want is for part 102.
    if ((part - 1) % 101 == 100) continue;
    db.query("INSERT INTO wants (part, qty, project, pack, made) VALUES (?,?,?,?,?)",
             {part, double(1 + w % 250), w % 4 ? "Amp" : "", part, "2025-01-01T10:00:00Z"});
    ++w;
  }
  db.endOp(true);
  db.exec("PRAGMA journal_mode = DELETE; ANALYZE; VACUUM");
}

} // namespace

std::string workshopWithOrders(int orders, int buyLines) {
  static std::map<std::pair<int, int>, std::string> made;
  static std::mutex lock;
  std::lock_guard guard(lock);
  auto found = made.find({orders, buyLines});
  if (found != made.end()) return found->second;
  // workshop takes a lock of its own, separate from the one held here, so this nested call does
  // not block itself. Both counts go into the name because ensure would otherwise return a store
  // made for other counts.
  const std::string path = workshop().folder + "/workshop-v" + kVersion + "-orders" + integer(orders) + "-wants" +
                           integer(buyLines) + ".brindlecove";
  ensure(path, [&](const std::string& tmp) { addOrders(tmp, orders, buyLines); });
  return made.emplace(std::make_pair(orders, buyLines), path).first->second;
}

std::string copyOfStore(const std::string& name) {
  std::string path = workshop().folder + "/" + name + ".brindlecove";
  // An earlier copy with the same name is overwritten, so each call starts from the unchanged
  // store, and copies in use at the same time need different names.
  fs::copy_file(workshop().store, path, fs::copy_options::overwrite_existing);
  return path;
}

} // namespace bench
