/*
 * Builds repeatable random test data full of awkward cases: a store's rows, then lines and tables
 * to be matched against them. fillMixed goes first, writing places and parts and keeping their
 * ids, from which stock, history, packs, kits and orders then draw. mixedLines reads those parts
 * back, so it needs a filled store, while the two table builders depend on their arguments alone.
 * mixedMapping names the field for each heading that both tables share. The seeded functions each
 * start their own generator, so one's draws never shift another's.
 */
#include "reference/MixedStore.h"

#include <algorithm>
#include <random>

#include "kit/base/Number.h"

namespace bc::test {

using Number::integer;

namespace {

// A day "yyyy-MM-dd" some days before the mixed store's today (2026-03-15).
std::string daysBefore(int days) {
  static const int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The day may start below 1 or, for negative counts, after today; the loops below bring it back
  // into a month. For 20 days, 15 - 20 = -5, and adding February's 28 gives 2026-02-23.
  int year = 2026, month = 3, day = 15 - days;
  while (day < 1) {
    // The month steps back before its length is added, because the days borrowed are those of the
    // month being entered.
    if (--month < 1) {
      month = 12;
      --year;
    }
    day += monthDays[month - 1] + (month == 2 && year % 4 == 0 ? 1 : 0);
  }
  while (day > monthDays[month - 1]) {
    day -= monthDays[month - 1];
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
  auto two = [](int v) { return std::string(v < 10 ? "0" : "") + integer(v); };
  return integer(year) + "-" + two(month) + "-" + two(day);
}

} // namespace

// Expects vendor ids to start at 1, because packs and orders name vendors 1 to 3 outright. All
// picks share one generator, so adding, dropping or moving one changes the rows drawn after it.
void fillMixed(Store& store, unsigned seed) {
  auto& db = *store.db;
  std::mt19937 rng(seed);
  // The standard fixes the sequence of mt19937, and a plain remainder keeps the result independent
  // of the library, which std::uniform_int_distribution would not. n must not be zero.
  auto pick = [&](size_t n) { return size_t(rng() % n); };

  // Places.
  std::vector<int64_t> places;
  // Adds the new id to places as well as returning it, so later random rows can land in any place
  // made here, gone or looped ones included.
  auto place = [&](SQLParam name, SQLParam parent, SQLParam position, int gone = 0) {
    db.query("INSERT INTO places (name, parent, kind, position, gone) VALUES (?,?,?,?,?)",
             {name, parent, "box", position, gone});
    places.push_back(db.lastID());
    return db.lastID();
  };
  int64_t room = place("Room", std::nullopt, 0);
  int64_t room2 = place("room", std::nullopt, 1);
  int64_t shelf = place("Shelf", room, 0);
  int64_t twin = place("Shelf", room, 1);  // a sibling of the same name
  int64_t binA = place("Bin A", shelf, 0);
  place("Bin B", shelf, 0);  // equal positions: by id
  place("Bin A", twin, 0);
  int64_t drawer = place("Drawer", room2, 0);
  int64_t goneShelf = place("Gone shelf", room2, 2, 1);
  place("Under the gone shelf", goneShelf, 0);
  place("Real parent", double(drawer) + 0.5, 0);  // a real parent link truncates
  place("Text parent", "x", 5);                    // a parent that is no number is the top
  int64_t loopA = place("Loop A", std::nullopt, 0);
  int64_t loopB = place("Loop B", loopA, 0);
  // The loop needs two steps, because Loop B has no id until Loop A exists. Afterwards each is the
  // other's parent, so a walk up the parents from either never reaches a top.
  db.query("UPDATE places SET parent = ? WHERE id = ?", {loopB, loopA});
  place("\xC3\x84rger", room, 3);  // Ärger
  place("", room2, 3);
  place(std::nullopt, room2, 4);
  // A child with its parent's own name, so the name alone cannot tell which level of the path is
  // meant.
  place("Bin A", binA, 0);
  place("Deep", std::nullopt, std::nullopt);  // no position sorts first
  const char* binNames[] = {"Bin C", "bin c", "Bin D", "Tray", "tray"};
  // The list of possible parents grows with each pass, so these places can nest under one another
  // to any depth, but never under themselves.
  for (int i = 0; i < 24; ++i)
    place(binNames[pick(5)], places[pick(places.size())], int(pick(4)), pick(12) == 0 ? 1 : 0);

  // Parts.
  const char* names[] = {"Resistor 10k", "resistor 10k", "RESISTOR 10K", "\xC3\x84rger",  "\xC3\xA4rger",
                         "Capacitor 100nF", "LM358",    "lm358",        "Connector 2x5", "Widget"};
  // Some entries write one quantity in two ways, such as 10k and 10000 or 100nF and 0.1u, while
  // abc and the empty text are no quantity at all.
  const char* values[] = {"10k", "4k7", "100nF", "0.1u", "104", "2R2", "1M", "abc", "", "10000"};
  // SOT-23, sot23 and Lib:SOT-23 differ only in case, hyphen and prefix.
  const char* packages[] = {"0603", "SOT-23", "sot23", "Lib:SOT-23", "DIP-8", "", "0805"};
  const char* mpns[] = {"NE555-P", "ne555p", "RC0603-10K", "", "LM358N", "GRM188"};
  const char* units[] = {"piece", "metre", "gram"};
  std::vector<int64_t> parts;
  for (int i = 0; i < 160; ++i) {
    // Two parts in three get a number, which repeats after 40: parts 5 and 45 can both end in 5
    // and even share a whole name.
    SQLParam name = names[pick(10)] + std::string(pick(3) == 0 ? "" : " " + integer(i % 40));
    // The two fixed names replace one already drawn, so they leave the random sequence as it was.
    if (i == 7) name = "";
    if (i == 8) name = std::nullopt;
    // Every seventh part is gone, starting with i = 6. About two in three have no minimum, which
    // is null and not the zero that pick(20) can also give.
    db.query("INSERT INTO parts (name, maker, mpn, value, package, unit, min, note, gone) VALUES (?,?,?,?,?,?,?,?,?)",
             {name, "Maker", std::string(mpns[pick(6)]) + (pick(2) ? integer(i % 30) : ""), values[pick(10)],
              packages[pick(7)], units[pick(3)], pick(3) == 0 ? SQLParam(double(pick(20))) : SQLParam(),
              "", i % 7 == 6 ? 1 : 0});
    parts.push_back(db.lastID());
  }

  // Stock, with a part and a place that have no rows.
  std::vector<int64_t> stockParts = parts, stockPlaces = places;
  stockParts.push_back(99999);
  stockPlaces.push_back(77777);
  for (int i = 0; i < 600; ++i) {
    // Null, whole or in eighths up to 499 / 8 = 62.375. Eighths are exact in a double, so sums of
    // these quantities come out the same in any order.
    SQLParam qty = pick(8) == 0 ? SQLParam() : pick(2) ? SQLParam(double(pick(50))) : SQLParam(pick(500) / 8.0);
    SQLParam about = pick(20) == 0 ? SQLParam() : pick(30) == 0 ? SQLParam("x") : SQLParam(int(pick(4) == 0));
    // Runs from 117 days before today to 2 days after it, 2025-11-18 to 2026-03-17, so some counts
    // lie in the future.
    std::string day = daysBefore(int(pick(120)) - 2);
    SQLParam counted = day + "T0" + integer(int(pick(10))) + ":00:00Z";
    // One count in five loses its normal time. 2026-02-30 has the right shape but is no calendar
    // day, and case 4 keeps a real day without a time.
    switch (pick(25)) {
      case 0: counted = ""; break;
      case 1: counted = "2026-02-30T10:00:00Z"; break;
      case 2: counted = "garbage"; break;
      case 3: counted = std::nullopt; break;
      case 4: counted = day; break;
      default: break;
    }
    // A row that breaks a constraint of the table is skipped without an error, so 600 is the most
    // this loop adds, not the exact number.
    db.query("INSERT OR IGNORE INTO stock (part, place, qty, about, counted) VALUES (?,?,?,?,?)",
             {stockParts[pick(stockParts.size())], stockPlaces[pick(stockPlaces.size())], qty, about, counted});
  }

  // Stock changes and other records over four months, some unreadable.
  for (int i = 0; i < 1500; ++i) {
    SQLParam t = daysBefore(int(pick(125)) - 3) + "T1" + integer(int(pick(10))) + ":30:00Z";
    std::string place = integer(stockPlaces[pick(stockPlaces.size())]);
    std::string row = "{\"part\":" + integer(parts[pick(parts.size())]) + ",\"place\":" + place + "}";
    // Cases 0 to 2 spoil the time and 3 to 6 the row key. Case 3 is still valid JSON, with its
    // members swapped and spaces added, so comparing text and parsing give different answers. With
    // place 12, case 4 gives the number 12.7 and case 6 the string "12".
    switch (pick(40)) {
      case 0: t = std::nullopt; break;
      case 1: t = "not a time"; break;
      case 2: t = "2026-13-01T10:00:00Z"; break;
      case 3: row = "{\"place\": " + place + ", \"part\": 1}"; break;
      case 4: row = "{\"part\":1,\"place\":" + place + ".7}"; break;
      case 5: row = "no json"; break;
      case 6: row = "{\"part\":1,\"place\":\"" + place + "\"}"; break;
      default: break;
    }
    // About one record in six names the parts table although its key has the form of a stock key,
    // so the key alone does not show a stock change.
    db.query("INSERT INTO history (t, who, action, tbl, row, before, after) VALUES (?,?,?,?,?,?,?)",
             {t, "ann", "change", pick(6) == 0 ? "parts" : "stock", row, "", ""});
  }

  // Vendors, packs, nicknames and substitutes.
  for (int v = 0; v < 3; ++v)
    db.query("INSERT INTO vendors (name, site, search, by_words) VALUES (?, '', '', 1)", {"Vendor " + integer(v)});
  for (int i = 0; i < 100; ++i)
    db.query("INSERT INTO packs (part, vendor, vendor_pn, label, size, gone) VALUES (?,?,?,?,?,?)",
             {parts[pick(parts.size())], int(1 + pick(3)), "VP-" + integer(int(pick(30))) + (pick(2) ? "" : "-x"),
              "Reel", double(1 + pick(100)), pick(10) == 0 ? 1 : 0});
  for (int i = 0; i < 30; ++i) {
    std::string text = std::string(values[pick(10)]) + " nick " + integer(int(pick(15)));
    std::string squashed;
    // Keeps only lower-case ASCII letters and digits: "10k nick 3" becomes "10knick3". mixedLines
    // looks for that same nickname.
    for (char c : text)
      if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) squashed += c;
    db.query("INSERT INTO nicknames (part, text, squashed, gone) VALUES (?,?,?,?)",
             {parts[pick(parts.size())], text, squashed, pick(8) == 0 ? 1 : 0});
  }
  // Both ends come from the same list, so a part can be drawn as its own substitute.
  for (int i = 0; i < 40; ++i)
    db.query("INSERT OR IGNORE INTO substitutes (part, sub, gone) VALUES (?,?,?)",
             {parts[pick(parts.size())], parts[pick(parts.size())], pick(6) == 0 ? 1 : 0});

  // Held builds reserve stock of their kits' parts.
  for (int k = 0; k < 4; ++k) {
    db.query("INSERT INTO kits (name) VALUES (?)", {"Kit " + integer(k)});
    int64_t kit = db.lastID();
    for (int l = 0; l < 8; ++l)
      db.query("INSERT INTO kit_lines (kit, part, qty, gone) VALUES (?,?,?,?)",
               {kit, parts[pick(parts.size())], double(1 + pick(5)), pick(9) == 0 ? 1 : 0});
    // The last kit's build is already built, a contrast to the three held ones.
    db.query("INSERT INTO builds (kit, count, status, made) VALUES (?,?,?,?)",
             {kit, double(1 + pick(3)), k == 3 ? "built" : "held", "2026-01-01T00:00:00Z"});
  }

  // Orders: placed or not, with lines closed or not, received in parts.
  std::vector<int64_t> lineParts = parts;
  lineParts.push_back(99999);
  for (int o = 0; o < 40; ++o) {
    // One of five forms of placed is picked: null, empty, a blank, a date or a bare integer. The
    // remainder keeps the day to one digit, 1 to 9, so the date stays well formed.
    SQLParam placed[] = {SQLParam(), "", " ", "2025-01-0" + integer(1 + o % 9), int64_t(5)};
    // Order 7 points at vendor 999, which is not among the vendors made above. Orders 10, 21 and
    // 32 are gone.
    db.query("INSERT INTO orders (vendor, made, placed, number, tracking, paid, gone) VALUES (?,?,?,?,?,?,?)",
             {o == 7 ? 999 : int(1 + pick(3)), "2025-01-01T10:00:00Z", placed[pick(5)], "SO-" + integer(o),
              pick(2) ? SQLParam("1Z") : SQLParam(), pick(2) ? SQLParam(10.5 + o) : SQLParam(), o % 11 == 10 ? 1 : 0});
    int64_t order = db.lastID();
    for (int l = 0, n = int(pick(5)); l < n; ++l) {
      // The values beyond 0 and 1 show how closed is tested: 0.5 is not zero but truncates to it,
      // and "x" is no number. Zero stands twice, so open lines are more common.
      SQLParam closed[] = {0, 0, 1, "x", 0.5, 2.0};
      SQLParam qty = pick(8) == 0 ? SQLParam(0.0) : pick(2) ? SQLParam(double(1 + pick(9))) : SQLParam(0.3);
      db.query("INSERT INTO order_lines (order_id, part, pack, packs, qty, price, projects, closed, gone) "
               "VALUES (?,?,NULL,1,?,NULL,'',?,?)",
               {order, lineParts[pick(lineParts.size())], qty, closed[pick(6)], pick(10) == 0 ? 1 : 0});
      int64_t line = db.lastID();
      for (int k = 0, lots = int(pick(4)); k < lots; ++k) {
        // Lots of 0.1 and 0.2 add up to slightly more than 0.3 in doubles, so a line for 0.3 tests
        // comparison near equality. A lot of 9 can exceed what was ordered.
        double got[] = {0.1, 0.2, 1.0 / 3, 1.0, 2.5, 9.0};
        db.query("INSERT INTO lots (part, order_line, place, qty, received, date_code, expiry, cost, gone) "
                 "VALUES (1,?,?,?,'2025-02-01','','',NULL,?)",
                 {line, room, got[pick(6)], pick(7) == 0 ? 1 : 0});
      }
    }
  }
}

// The store must already hold its parts; without them only the seven fixed lines at the end come
// back.
std::vector<Line> mixedLines(Store& store) {
  std::vector<Line> lines;
  int64_t row = 2;
  auto add = [&](std::string refs, std::string name, std::string value, std::string package, std::string mpn,
                 std::string vendorPN, std::string dnp) {
    Line l(row++);
    l.refs = std::move(refs);
    l.name = std::move(name);
    l.value = std::move(value);
    l.package = std::move(package);
    l.mpn = std::move(mpn);
    l.vendorPN = std::move(vendorPN);
    l.dnp = std::move(dnp);
    if (row % 3 == 0) l.qty = double(row % 4);
    lines.push_back(std::move(l));
  };
  // Lines made from the stored parts, each with some of its texts.
  for (const auto& r : store.db->query("SELECT name, mpn, value, package FROM parts ORDER BY id")) {
    // add moves row on by one each time, so the six forms take turns, beginning with case 2.
    switch (row % 6) {
      case 0: add("R1, R2", "", "", "", r["mpn"].string(), "", ""); break;
      case 1: add("C3", "", r["value"].string(), r["package"].string(), "", "", ""); break;
      case 2: add("U4 U5;U6", r["name"].string(), "", "", "", "", "no"); break;
      case 3: add("R7", "", r["value"].string(), "", "", "", ""); break;
      // Only rows of the form 6k + 4 come here, so the numbers cycle through VP-4, 10, 16, 22 and
      // 28, within the range the packs draw from.
      case 4: add("", "", "", "", "", "VP-" + std::to_string(row % 30), ""); break;
      default: add("L8", r["name"].string().substr(0, 4), r["value"].string(), "SOT23", "", "", ""); break;
    }
  }
  // Nicknames, names that only contain the text, too short ones, nothing, and left-out lines.
  add("R9", "", "10k nick 3", "", "", "", "");
  add("", "sistor", "", "", "", "", "");
  add("", "LM", "", "", "", "", "");
  add("", "", "BC547", "", "", "", "");
  add("", "", "", "", "", "", "");
  add("R10", "Resistor 10k", "10k", "0603", "", "", "DNP");
  // Differs from the line before only in its reference and dnp text, apart from row number and
  // quantity.
  add("R11", "Resistor 10k", "10k", "0603", "", "", "false");
  return lines;
}

// Returns the heading row and then the given number of rows, each with 13 cells in heading order.
// A count of zero leaves the headings alone.
std::vector<std::vector<std::string>> mixedTable(unsigned seed, int rows) {
  std::mt19937 rng(seed);
  auto pick = [&](size_t n) { return size_t(rng() % n); };
  std::vector<std::vector<std::string>> table = {
      {"Name", "Maker", "MPN", "Value", "Package", "Unit", "Min", "Location", "Qty", "Supplier", "Supplier PN",
       "Note", "Colour"}};
  const char* names[] = {"Resistor 10k", "resistor 10K", "New part", "\xC3\x84rger", "Widget", "", "LM358"};
  // Mixes paths that exist, paths that are new in whole or in part, and bare names such as Bin A
  // that several places share.
  const char* placesText[] = {"Room/Shelf/Bin A", "Room / Shelf", "room", "New room/Box 1", "Drawer", "", "Bin A",
                              "Deep/Sub"};
  const char* qtys[] = {"5", "~3", "abc", "", "2.5", "1,000", "0"};
  const char* vendors[] = {"Vendor 1", "vendor 1", "New vendor", ""};
  const char* unitsText[] = {"pcs", "m", "bogus", "", "g"};
  // Up to 125 rows use 25 numbers; 1000 rows use 200, so each number comes up for five rows and
  // names still repeat in large tables.
  const int numbers = std::max(25, rows / 5);  // how many numbers names end in
  for (int i = 0; i < rows; ++i)
    table.push_back({std::string(names[pick(7)]) + (pick(3) ? " " + integer(i % numbers) : ""), "Maker",
                    pick(2) ? "MPN-" + integer(i % 9) : "", pick(2) ? "10k" : "", pick(2) ? "0603" : "",
                    unitsText[pick(5)], pick(4) == 0 ? "3" : pick(9) == 0 ? "x" : "", placesText[pick(8)],
                    qtys[pick(7)], vendors[pick(4)], pick(2) ? "SPN-" + integer(i % 13) : "", "imported",
                    pick(3) ? "red" : ""});
  return table;
}

std::vector<std::vector<std::string>> repeatedNamesTable(unsigned seed) {
  std::mt19937 rng(seed);
  auto pick = [&](size_t n) { return size_t(rng() % n); };
  using namespace std::string_literals;
  // The s suffix keeps the zero byte and what follows it; a plain literal would end the string at
  // "Nul".
  const std::string names[] = {"Cap 1u", "CAP 1U", "cap 1u", "\xC3\x84rger", "\xC3\xA4rger", "Nul\0x"s, "NUL\0X"s,
                               "Bad \xFF", "bad \xFF", "Resistor 10k", "Widget"};
  // The literals are split before b because b is a hex digit and would otherwise be read as part
  // of the escape. The last entry is the UTF-8 form of the replacement character U+FFFD.
  const std::string texts[] = {"", "ab", "AB", "\xC3\x84" "b", "\xC3\xA4" "b", "a\0b"s, "a", "\xFF", "\xEF\xBF\xBD"};
  std::vector<std::vector<std::string>> rows = {
      {"Name", "Maker", "MPN", "Value", "Package", "Unit", "Min", "Location", "Qty", "Supplier", "Supplier PN",
       "Note", "Colour"}};
  // First rows that match parts still waiting to be written: by the text read
  // back after a zero byte or invalid UTF-8, and the lower of two ids (whose
  // stock the row then counts).
  const std::pair<std::string, std::string> first[] = {{"Part X", "a\0b"s}, {"part x", "a"},       {"Part Y", "\xFF"},
                                                       {"PART Y", "\xEF\xBF\xBD"}, {"Part Z", "m1"}, {"Part Z", "m2"},
                                                       {"part z", ""}};
  for (const auto& [name, mpn] : first) rows.push_back({name, "", mpn, "", "", "", "", name == "part z" ? "Bin 1" : "", "2", "", "", "", ""});
  // Eleven names, bare or with one of seven numbers, give at most 88 spellings, so 300 rows must
  // repeat some. Places, vendors and colours are rare, and most repeats therefore differ in few
  // cells.
  for (int i = 0; i < 300; ++i)
    rows.push_back({names[pick(11)] + (pick(4) ? "" : " " + integer(i % 7)), "Maker", texts[pick(9)],
                    texts[pick(5)], pick(2) ? texts[pick(9)] : "", "", "", pick(20) ? "" : "Bin " + integer(i % 3),
                    pick(2) ? "4" : "", pick(10) ? "" : "Vendor 1", pick(3) ? "" : "SPN-" + integer(i % 5), "",
                    pick(40) ? "" : "red"});
  return rows;
}

// The keys must equal the headings of both tables letter for letter. Colour alone goes to a name
// with the field: prefix.
std::map<std::string, std::string> mixedMapping() {
  return {{"Name", "name"},      {"Maker", "maker"}, {"MPN", "mpn"},   {"Value", "value"},
          {"Package", "package"}, {"Unit", "unit"},   {"Min", "min"},   {"Location", "place"},
          {"Qty", "qty"},        {"Supplier", "vendor"}, {"Supplier PN", "vendor_pn"}, {"Note", "note"},
          {"Colour", "field:colour"}};
}

} // namespace bc::test
