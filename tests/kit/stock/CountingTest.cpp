#include "kit/stock/Counting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "kit/base/Clock.h"
#include "FixedClock.h"
#include "HostConnection.h"

using namespace bc;

namespace {

int64_t addPart(Store& s, const std::string& name, const std::string& unit = "piece") {
  return s.addPart(name, "", "", "", "", unit, std::nullopt, "");
}

// Sets a count as if it was made at the given moment.
void countAt(Store& s, const char* t, int64_t part, int64_t place, std::optional<double> qty, bool about = false) {
  test::FixedClock clock(t);
  s.setCount(part, place, qty, about);
}

std::vector<std::string> names(const std::vector<CountItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.name + "@" + std::to_string(i.place));
  return out;
}

} // namespace

TEST(Counting, ParseScan) {
  using Scan = Counting::Scan;
  const struct {
    const char* text;
    std::optional<Scan> want;
  } cases[] = {
      {"bc1:l4\n", Scan{"place", 4}},
      {"BC1:P007", Scan{"part", 7}},
      {"  BC1:P12 \t", Scan{"part", 12}},
      {"\u3000bc1:p12\r\n", Scan{"part", 12}},  // Unicode white space around the code
      {"Bc1:L9223372036854775807", Scan{"place", 9223372036854775807}},
      {"BC1:P0", Scan{"part", 0}},
      {"BC1:P", std::nullopt},
      {"BC1:X12", std::nullopt},
      {"BC1:P 12", std::nullopt},
      {"BC1:P-5", std::nullopt},
      {"BC1:P+5", std::nullopt},
      {"BC1:P12A", std::nullopt},
      {"BC1:P9223372036854775808", std::nullopt},  // beyond 64 bits
      {"BC1:P99999999999999999999999", std::nullopt},
      {"BC2:P12", std::nullopt},
      {"BC1:P\uFF11\uFF12", std::nullopt},  // full-width digits
      {"BC1:P\u0661", std::nullopt},        // Arabic-Indic digit
      {"BC1:P\u0308" "12", std::nullopt},   // a combining mark on the kind letter
      {"BC1 :P12", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Counting::parseScan(c.text), c.want) << c.text;
}

TEST(Counting, Weigh) {
  const auto none = std::nullopt;
  const struct {
    std::optional<double> n, w, total, tare;
    const char* unit;
    std::optional<double> want;
  } cases[] = {
      {none, none, 100, none, "gram", 100},
      {none, none, 100, 20, "gram", 80},
      {none, none, 100.25, 0.5, "gram", 99.75},  // by weight: unrounded
      {none, none, 100, none, "Gram", none},     // the unit's case matters
      {none, none, none, none, "gram", none},    // no gross weight
      {none, none, 100, 100, "gram", none},      // net 0
      {none, none, 100, 120, "gram", none},      // net below 0
      {10, 25, 1001, none, "piece", 400},        // 400.4 pieces
      {10, 25, 1001.25, none, "piece", 401},     // 400.5 goes up
      {10, 25, 1101, 100, "piece", 400},         // tare taken off first
      {0, 25, 1001, none, "piece", none},
      {10, 0, 1001, none, "piece", none},
      {none, 25, 1001, none, "piece", none},
      {10, none, 1001, none, "piece", none},
      {-10, 25, 1001, none, "piece", none},
      {10, 25, std::nan(""), none, "piece", none},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Counting::weigh(c.n, c.w, c.total, c.tare, c.unit), c.want)
        << c.total.value_or(-1) << " " << c.unit;

  // Weighings that would give an infinite count are refused, not offered.
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_THROW(Counting::weigh(std::nullopt, std::nullopt, inf, std::nullopt, "gram"), SQLError);
  EXPECT_THROW(Counting::weigh(1e300, 1e-300, 1000, std::nullopt, "piece"), SQLError);
  EXPECT_THROW(Counting::weigh(10, 25, inf, 0, "piece"), SQLError);
}

TEST(Counting, DayAndInterval) {
  auto d = Counting::day("2024-03-05T23:59:59Z");
  ASSERT_TRUE(d);
  EXPECT_EQ(Clock::utcDay(Clock::Time(*d)), "2024-03-05");
  EXPECT_EQ(Clock::Time(*d), *Clock::readUTC("2024-03-05T00:00:00Z"));
  EXPECT_TRUE(Counting::day("2024-03-05"));
  EXPECT_FALSE(Counting::day("2024-03-5"));   // 9 characters
  EXPECT_FALSE(Counting::day("2024-13-05"));  // month 13
  EXPECT_FALSE(Counting::day("2024-02-30"));
  EXPECT_FALSE(Counting::day("yesterday!"));
  EXPECT_FALSE(Counting::day(""));

  const std::pair<int64_t, int64_t> intervals[] = {{0, 90}, {2, 90}, {3, 30}, {9, 30}, {10, 14}, {500, 14}};
  for (auto [changes, days] : intervals) EXPECT_EQ(Counting::interval(changes), days) << changes;
}

TEST(Counting, ItemReadsTheStoredEntry) {
  auto s = Store::create(":memory:", "ann", "Acme");
  int64_t room = s->addPlace("Room", std::nullopt, "");
  int64_t box = s->addPlace("Box", room, "");
  int64_t part = addPart(*s, "LED red", "piece");
  countAt(*s, "2024-03-05T10:00:00Z", part, box, 12, true);
  EXPECT_EQ(Counting::item(*s, part, box),
            (CountItem{part, "LED red", "piece", box, std::make_shared<const std::vector<std::string>>(
                                                                     std::vector<std::string>{"Room", "Box"}),
                       12, true, "2024-03-05T10:00:00Z"}));
  EXPECT_EQ(Counting::item(*s, part, box).id(), std::to_string(part) + "-" + std::to_string(box));

  // Stored values of unusual kinds.
  s->db->query("UPDATE stock SET qty = 'x', about = 0.7, counted = x'41'");
  auto item = Counting::item(*s, part, box);
  EXPECT_EQ(item.qty, std::nullopt);
  EXPECT_FALSE(item.about);  // a real truncated to 0
  EXPECT_EQ(item.counted, "");
  s->db->query("UPDATE stock SET about = NULL");
  EXPECT_TRUE(Counting::item(*s, part, box).about);

  // Ids with no part or no stock row end in an error.
  EXPECT_THROW(Counting::item(*s, 999, box), SQLError);
  EXPECT_THROW(Counting::item(*s, part, room), SQLError);
}

TEST(Counting, QueueOfPlaceFollowsTheTreeAndPaths) {
  auto s = Store::create(":memory:", "ann", "Acme");
  int64_t shelf1 = s->addPlace("Shelf", std::nullopt, "");
  int64_t shelf2 = s->addPlace("Shelf", std::nullopt, "");  // same name, a sibling
  int64_t bin1 = s->addPlace("Bin", shelf1, "");
  int64_t bin2 = s->addPlace("Bin 2", shelf2, "");
  int64_t other = s->addPlace("Other", std::nullopt, "");
  int64_t old = s->addPlace("Old", std::nullopt, "");
  int64_t inOld = s->addPlace("Inside old", old, "");

  int64_t r10k = addPart(*s, "resistor 10k");
  int64_t r1k = addPart(*s, "Resistor 1k");
  int64_t cap = addPart(*s, "cap");
  int64_t gone = addPart(*s, "Gone part");
  s->setCount(r1k, shelf1, 5, false);
  s->setCount(r10k, shelf1, std::nullopt, false);  // not counted: still listed
  s->setCount(gone, shelf1, 1, false);
  s->setCount(cap, bin1, 2, false);
  s->setCount(cap, shelf2, 3, false);
  s->setCount(r1k, bin2, 4, false);
  s->setCount(cap, other, 6, false);
  s->setCount(cap, inOld, 7, false);
  s->markGone("parts", gone);
  s->markGone("places", old);

  // Shelf 1, then the sub-places of both shelves named Shelf; not shelf 2 itself.
  auto q = Counting::queue(*s, shelf1);
  EXPECT_EQ(names(q), (std::vector<std::string>{"resistor 10k@" + std::to_string(shelf1),
                                                "Resistor 1k@" + std::to_string(shelf1), "cap@" + std::to_string(bin1),
                                                "Resistor 1k@" + std::to_string(bin2)}));
  EXPECT_EQ(q[0].qty, std::nullopt);
  EXPECT_EQ(*q[3].path, (std::vector<std::string>{"Shelf", "Bin 2"}));

  // Every live place in tree order.
  auto all = Counting::queue(*s, std::nullopt);
  std::vector<int64_t> places;
  for (const auto& i : all) places.push_back(i.place);
  EXPECT_EQ(places, (std::vector<int64_t>{shelf1, shelf1, bin1, shelf2, bin2, other}));

  EXPECT_TRUE(Counting::queue(*s, old).empty());    // a gone place
  EXPECT_TRUE(Counting::queue(*s, inOld).empty());  // inside a gone place
  EXPECT_TRUE(Counting::queue(*s, 999).empty());

  // Exactly the listed places, own entries only, in the given order, repeats kept.
  auto listed = Counting::queueOfPlaces(*s, {other, shelf1, inOld, other});
  EXPECT_EQ(names(listed),
            (std::vector<std::string>{"cap@" + std::to_string(other), "resistor 10k@" + std::to_string(shelf1),
                                      "Resistor 1k@" + std::to_string(shelf1), "cap@" + std::to_string(other)}));

  // A part's entries by path, at live places (gone part flags are not consulted).
  auto ofCap = Counting::queueOfPart(*s, cap);
  std::vector<std::vector<std::string>> paths;
  for (const auto& i : ofCap) paths.push_back(*i.path);
  EXPECT_EQ(paths, (std::vector<std::vector<std::string>>{{"Old", "Inside old"}, {"Other"}, {"Shelf"}, {"Shelf", "Bin"}}));
  EXPECT_EQ(ofCap[2].qty, 3);
  EXPECT_EQ(Counting::queueOfPart(*s, gone).size(), 1u);
}

TEST(Counting, DueList) {
  auto s = Store::create(":memory:", "ann", "Acme");
  auto place = [&](const char* name) { return s->addPlace(name, std::nullopt, ""); };
  int64_t b = place("Shelf B"), a = place("shelf a"), c = place("Cabinet C"), d = place("Drawer D"),
          e = place("Bin E"), f = place("Busy F"), g = place("Gone parts G"), h = place("Empty H");
  int64_t p1 = addPart(*s, "one"), p2 = addPart(*s, "two"), dead = addPart(*s, "dead");

  // shelf a: one entry counted yesterday, one never counted.
  countAt(*s, "2025-06-29T08:00:00Z", p1, a, 3);
  countAt(*s, "2025-06-29T08:00:00Z", p2, a, std::nullopt);
  // Shelf B: counted, but its count time does not read.
  countAt(*s, "2025-06-29T08:00:00Z", p1, b, 1);
  s->db->query("UPDATE stock SET counted = 'soon' WHERE place = ?", {b});
  // Cabinet C: last counted 121 days ago, interval 90.
  countAt(*s, "2025-03-01T12:00:00Z", p1, c, 1);
  // Drawer D: oldest count exactly 90 days ago (overdue 0), another yesterday.
  countAt(*s, "2025-04-01T23:59:59Z", p1, d, 1);
  countAt(*s, "2025-06-29T08:00:00Z", p2, d, 1);
  // Bin E: 89 days old, one day short of its interval.
  countAt(*s, "2025-04-02T00:00:00Z", p1, e, 1);
  // Busy F: ten changes 20 days ago give an interval of 14.
  for (int i = 0; i < 10; ++i) countAt(*s, "2025-06-10T09:00:00Z", p1, f, i);
  // Gone parts G: only a gone part's stock, never counted.
  countAt(*s, "2025-06-29T08:00:00Z", dead, g, std::nullopt);
  s->markGone("parts", dead);
  (void)h;

  // Changes of Cabinet C at the edges of the 90 days, and records that are skipped.
  auto record = [&](const char* t, const std::string& row) {
    s->db->query("INSERT INTO history (t, who, action, tbl, row) VALUES (?, 'x', 'change', 'stock', ?)", {t, row});
  };
  std::string cRow = "{\"part\":1,\"place\":" + std::to_string(c) + "}";
  record("2025-04-01T00:00:00Z", cRow);  // 90 days before: too old
  record("2025-04-02T00:00:00Z", cRow);  // 89 days before: counts
  record("2025-06-30T23:00:00Z", cRow);  // today: counts
  record("2025-07-01T00:00:00Z", cRow);  // tomorrow: does not count
  record("2025-06-30", "{\"place\":" + std::to_string(c) + ".9}");  // a real place, truncated: counts
  record("2025-06-30", "not json");
  record("2025-06-30", "[1,2]");
  record("2025-06-30", "{\"place\":\"" + std::to_string(c) + "\"}");
  record("June 30th", cRow);
  s->db->query("INSERT INTO history (t, tbl, row) VALUES (20250630, 'stock', ?)", {cRow});

  auto due = Counting::due(*s, "2025-06-30", std::nullopt);
  std::vector<DuePlace> want = {
      {a, {"shelf a"}, "", std::nullopt, 90, 2, std::nullopt},
      {b, {"Shelf B"}, "", std::nullopt, 90, 1, std::nullopt},
      {c, {"Cabinet C"}, "2025-03-01", 121, 30, 3, 91},
      {f, {"Busy F"}, "2025-06-10", 20, 14, 10, 6},
      {d, {"Drawer D"}, "2025-04-01", 90, 90, 1, 0},
  };
  EXPECT_EQ(due, want);

  EXPECT_EQ(Counting::due(*s, "2025-06-30", 3), std::vector<DuePlace>(want.begin(), want.begin() + 3));
  EXPECT_TRUE(Counting::due(*s, "2025-06-30", 0).empty());
  EXPECT_EQ(Counting::due(*s, "2025-06-30", 100), want);
  EXPECT_THROW(Counting::due(*s, "2025-06-30", -1), SQLError);
  // A time text gives its day; a text that is no day gives nothing.
  EXPECT_EQ(Counting::due(*s, "2025-06-30T23:59:59Z", std::nullopt), want);
  EXPECT_TRUE(Counting::due(*s, "tomorrow", std::nullopt).empty());
  EXPECT_TRUE(Counting::due(*s, "2025-13-01", std::nullopt).empty());

  // One day earlier, Drawer D is not due yet and Bin E is not either.
  auto earlier = Counting::due(*s, "2025-06-29", std::nullopt);
  for (const auto& p : earlier) {
    EXPECT_NE(p.place, d);
    EXPECT_NE(p.place, e);
  }
}

TEST(Counting, DueListReadsEveryFormOfStockKey) {
  const struct {
    const char* row;  // "#" stands for the place id
    int64_t changes;
  } cases[] = {
      {R"({"part":1,"place":#})", 1},         {R"({"part":-12,"place":#})", 1},
      {R"({"place":#,"part":1})", 1},         {R"({"part":1,"place":#,"x":0})", 1},
      {R"({"part":1, "place":#})", 1},        {R"({"part":1,"place":#} )", 1},
      {R"({"part":"a","place":#})", 1},       {R"({"part":1,"place":#.0})", 1},
      {R"({"part":01,"place":#})", 0},        {R"({"part":1,"place":0#})", 0},
      {R"({"part":1,"place":#}})", 0},        {R"({"part":1,"place":-#})", 0},
      {R"({"part":1,"place":#1})", 0},        {R"({"part":1,"place":})", 0},
  };
  for (const auto& c : cases) {
    auto s = Store::create(":memory:", "ann", "Acme");
    int64_t shelf = s->addPlace("Shelf", std::nullopt, "");
    s->db->query("INSERT INTO stock (part, place, qty) VALUES (?, ?, NULL)", {addPart(*s, "one"), shelf});
    std::string row = c.row;
    if (auto at = row.find('#'); at != std::string::npos) row.replace(at, 1, std::to_string(shelf));
    s->db->query("INSERT INTO history (t, who, action, tbl, row) VALUES ('2025-06-30T10:00:00Z', 'x', 'change', "
                 "'stock', ?)",
                 {row});
    auto due = Counting::due(*s, "2025-06-30", std::nullopt);
    ASSERT_EQ(due.size(), 1u) << row;
    EXPECT_EQ(due[0].changes, c.changes) << row;
  }
}

TEST(Counting, QueueTiesKeepStockRowOrder) {
  // Parts whose lower-cased names are equal keep the order of their stock
  // rows, whichever queue lists them and however many places it reads.
  auto s = Store::create(":memory:", "ann", "Acme");
  int64_t shelf = s->addPlace("Shelf", std::nullopt, "");
  int64_t bin = s->addPlace("Bin", shelf, "");
  std::vector<int64_t> parts;
  for (const char* name : {"r", "R", "r", "a"}) parts.push_back(addPart(*s, name));
  // Stock rows made in the reverse of the parts' order.
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) {
    s->setCount(*it, bin, 1, false);
    s->setCount(*it, shelf, 1, false);
  }
  auto partsOf = [](const std::vector<CountItem>& items) {
    std::vector<int64_t> out;
    for (const auto& i : items) out.push_back(i.part);
    return out;
  };
  const std::vector<int64_t> order = {parts[3], parts[2], parts[1], parts[0]};
  std::vector<int64_t> twice = order;
  twice.insert(twice.end(), order.begin(), order.end());
  auto expectOrder = [&] {
    EXPECT_EQ(partsOf(Counting::queue(*s, std::nullopt)), twice);
    EXPECT_EQ(partsOf(Counting::queue(*s, shelf)), twice);
    EXPECT_EQ(partsOf(Counting::queue(*s, bin)), order);
    EXPECT_EQ(partsOf(Counting::queueOfPlaces(*s, {bin})), order);
    EXPECT_EQ(partsOf(Counting::queueOfPlaces(*s, {shelf, bin})), twice);
  };
  expectOrder();
  // The statistics of a large store, under which the database walks the
  // parts first and meets a place's stock rows in part order.
  test::hostConnection(*s).exec(
      "ANALYZE; DELETE FROM sqlite_stat1; INSERT INTO sqlite_stat1 VALUES "
      "('parts', 'parts_name', '50000 1'), ('stock', 'stock_place_counts', '150000 205 3 1 1 1'), "
      "('stock', 'sqlite_autoindex_stock_1', '150000 3 1'), ('stock', 'stock_part_qty', '150000 3 1 1 1'); "
      "ANALYZE sqlite_schema;");
  expectOrder();
}

TEST(Counting, DueListTiesByLowerCasedPath) {
  auto s = Store::create(":memory:", "ann", "Acme");
  int64_t b = s->addPlace("Shelf B", std::nullopt, "");
  int64_t a = s->addPlace("shelf a", std::nullopt, "");
  int64_t drawer = s->addPlace("drawer", std::nullopt, "");
  int64_t cabinet = s->addPlace("Cabinet", std::nullopt, "");
  int64_t inside = s->addPlace("Drawer", cabinet, "");
  int64_t p = addPart(*s, "p");
  for (int64_t place : {b, a, drawer, cabinet, inside}) s->setCount(p, place, std::nullopt, false);
  std::vector<int64_t> order;
  for (const auto& d : Counting::due(*s, "2025-01-01", std::nullopt)) order.push_back(d.place);
  EXPECT_EQ(order, (std::vector<int64_t>{cabinet, inside, drawer, a, b}));
}

TEST(Counting, PerWeek) {
  auto s = Store::create(":memory:", "ann", "Acme");
  EXPECT_EQ(Counting::perWeek(*s), 5);
  const std::pair<const char*, int64_t> cases[] = {{"0", 1},  {"-3", 1}, {"+7", 7}, {" 7", 5},  {"seven", 5},
                                                   {"", 5},   {"12", 12}, {"7 ", 5}, {"99999999999999999999", 5}};
  for (auto [text, want] : cases) {
    s->db->query("INSERT INTO meta (key, value) VALUES ('count:per_week', ?) ON CONFLICT (key) DO UPDATE SET value = "
                 "excluded.value",
                 {text});
    EXPECT_EQ(Counting::perWeek(*s), want) << text;
  }
  s->db->query("UPDATE meta SET value = 7.5 WHERE key = 'count:per_week'");  // not text
  EXPECT_EQ(Counting::perWeek(*s), 5);

  size_t before = s->history().size();
  Counting::setPerWeek(*s, 0);
  EXPECT_EQ(s->db->query("SELECT value FROM meta WHERE key = 'count:per_week'")[0]["value"].string(), "1");
  Counting::setPerWeek(*s, 9);
  EXPECT_EQ(Counting::perWeek(*s), 9);
  EXPECT_EQ(s->history().size(), before);  // settings carry no history
}
